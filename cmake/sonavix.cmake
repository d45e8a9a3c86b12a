# Build helpers shared by every folder.
#
# Each concern folder (platform/clock, foundation/tools, ...) owns a CMakeLists.txt and is
# picked up automatically, so that folders can be added without touching a shared file.
#
# Tests are few programs of many sources. A folder under tests/ adds its test sources to the
# program of its layer:
#
#   sonavix_test(test_foundation QAPP SOURCES about_test.cpp DEPS foundation_about Qt6::Test)
#
# and a new test source goes into that list. The first call makes the program; later calls, from
# any folder, add sources, DEPS, DATA (the generated simulation files, SONAVIX_DATA) and ENV, and
# TIMEOUT takes the largest given. CTest still runs every test case in a process of its own under
# its own name, so test cases share only what the program's main sets up for each of them;
# hence one program per layer and kind of main:
#   test_<layer>      GoogleTest's main: no QApplication unless the test makes one
#   test_<layer>_gui  QAPP: tests/gui_test_main.cpp makes a QApplication before the tests
# and programs of their own where a test needs the process or the link to itself (its own
# operator new, a library loaded only through dlopen, stand-ins in place of the program's
# units, the stage library's shadow headers, its own main). ENV reaches every test of its
# program. Suite and test names must be unique across a program, helpers stay in an anonymous
# namespace.
#
# Precompiled headers, built once per build and shared (REUSE_FROM): test sources get GoogleTest
# and the standard library, plus the common Qt Widgets headers in programs that link Qt; the
# libraries that link Qt get the standard library and the Qt headers. A header that ships to
# outside programs (mathlib/include, stagelib/exports/include) is compiled alone by a C source
# of its tests, where no precompiled header hides a missing include. Test code has line tables
# only (-g1) in builds other than Debug; ccache caches precompiled headers (the launcher sets
# its sloppiness).

# The headers precompiled for tests and for the libraries. Only system headers: a change of the
# project's own headers must not rebuild every source.
set(SONAVIX_PCH_STD <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <limits>
    <memory> <optional> <string> <utility> <vector>)
set(SONAVIX_PCH_QT <QApplication> <QCoreApplication> <QDateTime> <QDir> <QEvent> <QFile>
    <QFileInfo> <QImage> <QLabel> <QLocale> <QMouseEvent> <QObject> <QPainter> <QPixmap>
    <QPointer> <QString> <QStringList> <QTimer> <QWidget>)
set(SONAVIX_PCH_TEST <gtest/gtest.h>)
set(SONAVIX_PCH_TEST_QT <QTemporaryDir>)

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
  sonavix_precompile(${name})
endfunction()

# sonavix_precompile(<target>): the libraries' precompiled header, once the target is known to
# link Qt (decided at the end of the configuration, when every target exists).
function(sonavix_precompile target)
  set_property(GLOBAL APPEND PROPERTY SONAVIX_PCH_LIBRARIES ${target})
endfunction()

# sonavix_test(<program> [QAPP] [DATA] SOURCES ... [DEPS ...] [ENV VAR=value ...] [TIMEOUT s])
# Adds test sources to a GoogleTest program, made on first use; every test case becomes a CTest
# test. Qt runs offscreen.
function(sonavix_test name)
  cmake_parse_arguments(A "QAPP;DATA" "TIMEOUT" "SOURCES;DEPS;ENV" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  if(NOT TARGET ${name})
    add_executable(${name})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
    _sonavix_test_flags(${name})
    if(A_QAPP)
      target_sources(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/gui_test_main.cpp")
      target_link_libraries(${name} PRIVATE Qt6::Widgets)
    endif()
    set_target_properties(${name} PROPERTIES SONAVIX_QAPP "${A_QAPP}" SONAVIX_TIMEOUT ${A_TIMEOUT}
      RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/tests")
    set_property(GLOBAL APPEND PROPERTY SONAVIX_TEST_PROGRAMS ${name})
  else()
    get_target_property(qapp ${name} SONAVIX_QAPP)
    if(NOT "${qapp}" STREQUAL "${A_QAPP}")
      message(FATAL_ERROR "${name}: every folder that adds to a test program must agree on QAPP")
    endif()
    get_target_property(timeout ${name} SONAVIX_TIMEOUT)
    if(A_TIMEOUT GREATER timeout)
      set_target_properties(${name} PROPERTIES SONAVIX_TIMEOUT ${A_TIMEOUT})
    endif()
  endif()
  target_sources(${name} PRIVATE ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  set_property(TARGET ${name} APPEND PROPERTY SONAVIX_ENV ${A_ENV})
  if(A_DATA)
    target_compile_definitions(${name} PRIVATE SONAVIX_DATA="${SONAVIX_SIMFILES_DIR}")
    add_dependencies(${name} simfiles)
  endif()
endfunction()

# Flags every test program and the tests' precompiled headers share, so that one precompiled
# header serves them all: position-independent code as Qt wants it, line tables only.
function(_sonavix_test_flags target)
  target_compile_options(${target} PRIVATE -fPIC $<$<NOT:$<CONFIG:Debug>>:-g1>)
endfunction()

# Owner of a shared precompiled header: an object library of one empty source.
function(_sonavix_pch_owner name)
  cmake_parse_arguments(A "" "" "HEADERS;DEPS" ${ARGN})
  set(empty "${PROJECT_BINARY_DIR}/pch/empty.cpp")
  if(NOT EXISTS "${empty}")
    file(WRITE "${empty}" "// The precompiled header is built beside this source.\n")
  endif()
  add_library(${name} OBJECT "${empty}")
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_precompile_headers(${name} PRIVATE ${A_HEADERS})
endfunction()

# Whether TARGET links Qt Widgets, directly or through other targets.
function(_sonavix_links_qt target out)
  set(seen "")
  set(todo ${target})
  set(result FALSE)
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(t STREQUAL "Qt6::Widgets")
      set(result TRUE)
      break()
    endif()
    if(NOT TARGET ${t})
      continue()
    endif()
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libs ${t} ${prop})
      if(libs)
        foreach(l IN LISTS libs)
          string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
          if(NOT l MATCHES "[$<>]")
            list(APPEND todo ${l})
          endif()
        endforeach()
      endif()
    endforeach()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Every test case of each program becomes a CTest test, run in the folder that made the program.
function(_sonavix_discover_tests)
  get_property(programs GLOBAL PROPERTY SONAVIX_TEST_PROGRAMS)
  foreach(name IN LISTS programs)
    get_target_property(timeout ${name} SONAVIX_TIMEOUT)
    get_target_property(env ${name} SONAVIX_ENV)
    if(NOT env)
      set(env "")
    endif()
    get_target_property(dir ${name} BINARY_DIR)
    # A screen of 1920 x 1080 pixels, on which the windows keep their designed sizes.
    # Discovery and every test run through `env`, so the variables reach both (a list-valued
    # ENVIRONMENT property does not survive test discovery).
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
      "env;QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/offscreen_screen.json;SONAVIX_TEST_OUTPUT=${PROJECT_BINARY_DIR}/test-output;${env}")
    gtest_discover_tests(${name}
      WORKING_DIRECTORY "${dir}"
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${timeout})
  endforeach()
endfunction()

# Runs once every folder has been added: precompiled headers, and the tests of each program.
function(_sonavix_finish)
  _sonavix_discover_tests()
  if(NOT SONAVIX_PCH)
    return()
  endif()
  _sonavix_pch_owner(sonavix_pch_lib HEADERS ${SONAVIX_PCH_STD} ${SONAVIX_PCH_QT} DEPS Qt6::Widgets)
  get_property(libs GLOBAL PROPERTY SONAVIX_PCH_LIBRARIES)
  foreach(lib IN LISTS libs)
    _sonavix_links_qt(${lib} qt)
    if(qt)
      target_precompile_headers(${lib} REUSE_FROM sonavix_pch_lib)
    endif()
  endforeach()

  get_property(programs GLOBAL PROPERTY SONAVIX_TEST_PROGRAMS)
  if(NOT programs)
    return()
  endif()
  _sonavix_pch_owner(sonavix_pch_test HEADERS ${SONAVIX_PCH_TEST} ${SONAVIX_PCH_STD} DEPS GTest::gtest)
  _sonavix_pch_owner(sonavix_pch_test_qt
    HEADERS ${SONAVIX_PCH_TEST} ${SONAVIX_PCH_STD} ${SONAVIX_PCH_QT} ${SONAVIX_PCH_TEST_QT}
    DEPS GTest::gtest Qt6::Widgets)
  _sonavix_test_flags(sonavix_pch_test)
  _sonavix_test_flags(sonavix_pch_test_qt)
  foreach(name IN LISTS programs)
    _sonavix_links_qt(${name} qt)
    if(qt)
      target_precompile_headers(${name} REUSE_FROM sonavix_pch_test_qt)
    else()
      target_precompile_headers(${name} REUSE_FROM sonavix_pch_test)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _sonavix_finish)

# sonavix_bench(<name> SOURCES ... [DEPS ...]): a Google Benchmark program run by bench/run.
function(sonavix_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bench")
endfunction()
