# Install rules: the program, the two libraries with their headers and pkg-config files, and the
# udev rule of the USB adapters (cmake --install <build> --prefix <dir>).
include(GNUInstallDirs)

if(TARGET sonavix)
  install(TARGETS sonavix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS axo BrelkMath LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES stagelib/exports/include/axo.h mathlib/include/BrelkMath.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The pkg-config files find the prefix from their own place, so an installed tree can move.
set(pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
string(REGEX REPLACE "[^/]+" ".." PC_TO_PREFIX "${pc_dir}")
foreach(lib axo BrelkMath)
  configure_file(packaging/pkgconfig/${lib}.pc.in "${PROJECT_BINARY_DIR}/pkgconfig/${lib}.pc" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/pkgconfig/${lib}.pc" DESTINATION ${pc_dir})
endforeach()

install(FILES packaging/udev/60-sonavix-ftdi.rules DESTINATION lib/udev/rules.d)
