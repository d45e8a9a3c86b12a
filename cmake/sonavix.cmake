# Build helpers shared by every folder.
#
# Each concern folder (platform/clock, foundation/tools, ...) owns a CMakeLists.txt and is
# picked up automatically, so that folders can be added without touching a shared file.

# Adds every direct subfolder of DIR that holds a CMakeLists.txt, recursing into folders
# that hold none (tests/platform/clock, bench/fft).
function(sonavix_add_subfolders dir)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}/${dir}"
       "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    set(path "${dir}/${child}")
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${path}")
      if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${path}/CMakeLists.txt")
        add_subdirectory("${path}")
      else()
        sonavix_add_subfolders("${path}")
      endif()
    endif()
  endforeach()
endfunction()

# A layer is an interface target (sonavix_<layer>) over the concern libraries of its folder.
function(sonavix_add_layer layer)
  add_library(sonavix_${layer} INTERFACE)
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${layer}/CMakeLists.txt")
    add_subdirectory(${layer})
  else()
    sonavix_add_subfolders(${layer})
  endif()
endfunction()

# sonavix_library(<name> LAYER <layer> SOURCES ... [DEPS ...])
# A static concern library; headers are included by path from the repository root
# (#include "platform/clock/clock.h").
function(sonavix_library name)
  cmake_parse_arguments(A "" "LAYER" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  if(A_LAYER)
    target_link_libraries(sonavix_${A_LAYER} INTERFACE ${name})
  endif()
endfunction()

# sonavix_test(<name> SOURCES ... [DEPS ...] [ENV VAR=value ...] [TIMEOUT s])
# A GoogleTest program; every test case becomes a CTest test. Qt runs offscreen.
function(sonavix_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;ENV" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # A screen of 1920 x 1080 pixels, on which the windows keep their designed sizes.
  # Discovery and every test run through `env`, so the variables reach both (a list-valued
  # ENVIRONMENT property does not survive test discovery).
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/offscreen_screen.json;SONAVIX_TEST_OUTPUT=${PROJECT_BINARY_DIR}/test-output;${A_ENV}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT})
endfunction()

# sonavix_bench(<name> SOURCES ... [DEPS ...]): a Google Benchmark program run by bench/run.
function(sonavix_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bench")
endfunction()
