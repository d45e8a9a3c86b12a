# Install rules: the program, the two libraries with their headers and pkg-config files, and the
# udev rule of the USB adapters (cmake --install <build> --prefix <dir>). The libraries, headers
# and pkg-config files form the component "libraries", which installs from a build of the two
# library targets alone.
include(GNUInstallDirs)

if(TARGET sonavix)
  install(TARGETS sonavix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS axo BrelkMath LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libraries)
# Installed libraries carry no debug information; the build tree keeps it.
if(CMAKE_STRIP)
  foreach(lib axo BrelkMath)
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${lib}>\"
                    COMMAND_ERROR_IS_FATAL ANY)"
            COMPONENT libraries)
  endforeach()
endif()
install(FILES stagelib/exports/include/axo.h mathlib/include/BrelkMath.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT libraries)

# The pkg-config files find the prefix from their own place, so an installed tree can move.
# Each names its library's own version.
set(pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
string(REGEX REPLACE "[^/]+" ".." PC_TO_PREFIX "${pc_dir}")
foreach(lib axo BrelkMath)
  get_target_property(LIBRARY_VERSION ${lib} VERSION)
  configure_file(packaging/pkgconfig/${lib}.pc.in "${PROJECT_BINARY_DIR}/pkgconfig/${lib}.pc" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/pkgconfig/${lib}.pc" DESTINATION ${pc_dir} COMPONENT libraries)
endforeach()

install(FILES packaging/udev/60-sonavix-ftdi.rules DESTINATION lib/udev/rules.d)
