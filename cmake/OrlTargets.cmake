# Helpers that give every library and test suite of the project the same shape.

set(ORL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
                 -Wcast-align -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)

function(orl_apply_options target)
  target_compile_options(${target} PRIVATE ${ORL_WARNINGS})
  if(ORL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# orl_library(<name> DEPS <targets...>): a static library of every source in the current folder.
function(orl_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  orl_apply_options(${name})
endfunction()

# orl_test_suite(<name> LIBS <targets...> [GUI] [ENVIRONMENT <NAME=value...>]
#                [PROPERTIES <test properties...>]): one test program of every *Test.cpp in the
# current folder. GUI suites get a QApplication on the offscreen platform, the others a
# QCoreApplication. ENVIRONMENT adds variables to the tests' environment, PROPERTIES sets further
# properties on every test.
function(orl_test_suite name)
  cmake_parse_arguments(ARG "GUI" "" "LIBS;ENVIRONMENT;PROPERTIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE orl_testmain_gui)
  else()
    target_link_libraries(${name} PRIVATE orl_testmain_core)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  orl_apply_options(${name})
  set(home ${CMAKE_BINARY_DIR}/test-home)
  file(MAKE_DIRECTORY ${home})
  # Every test runs as its own process; HOME and the system root point into the build tree, so
  # that even a test without the temporary-environment fixture never touches the real home.
  # The variables are set by env(1) in front of the test program: a list given to
  # gtest_discover_tests as the ENVIRONMENT property loses all but its first item on the way
  # through the generated test file (CMake 3.25), and the test launcher property that would
  # carry them arrives only with CMake 3.29. The launcher also runs the test listing.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR /usr/bin/env
    "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config" "XDG_DATA_HOME=${home}/.local/share"
    "KORVANE_SYSTEM_ROOT=${home}/system-root" "QT_QPA_PLATFORM=offscreen" ${ARG_ENVIRONMENT})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ${ARG_PROPERTIES})
endfunction()

# orl_add_subfolders(): adds every sub-folder of the current folder that has a CMakeLists.txt, so
# that a new folder (a database driver, say) joins the build without an edit here.
function(orl_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir IN LISTS entries)
    if(EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
