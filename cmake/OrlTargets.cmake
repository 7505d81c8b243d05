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

include(${CMAKE_CURRENT_LIST_DIR}/OrlLayers.cmake)

# orl_layer_include_root(<out>): the include root of the current folder: a folder in the build tree
# that holds, as links, only this folder's layer and the layers below it (a test folder also gets
# their tests and the test support). Sources include by repository path ("config/model/X.h"), so
# an include of a higher layer does not compile; cmake/CheckLayers.cmake says the same in words.
function(orl_layer_include_root out)
  file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(is_test FALSE)
  if(path MATCHES "^tests/")
    set(is_test TRUE)
    string(REGEX REPLACE "^tests/" "" path "${path}")
  endif()
  if(is_test AND path STREQUAL "support")
    set(own 1)  # the test harness stands on the base layer and platform only
  else()
    orl_layer_index("${path}" own)
  endif()
  if(own EQUAL -1)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR} lies in no layer of cmake/OrlLayers.cmake")
  endif()
  list(GET ORL_LAYER_DIRS ${own} own_dir)
  set(allowed)
  foreach(index RANGE ${own})
    list(GET ORL_LAYER_DIRS ${index} dir)
    list(APPEND allowed ${dir})
  endforeach()
  foreach(pair IN LISTS ORL_LAYER_SIDEWAYS)
    if(pair MATCHES "^${own_dir}=(.+)$")
      list(APPEND allowed ${CMAKE_MATCH_1})
    endif()
  endforeach()
  string(REPLACE "/" "_" key "${own_dir}")
  set(links ${allowed})
  if(is_test)
    set(key "tests_${key}")
    foreach(dir IN LISTS allowed)
      list(APPEND links tests/${dir})
    endforeach()
    list(APPEND links tests/support)
  endif()
  set(root ${CMAKE_BINARY_DIR}/include-roots/${key})
  foreach(dir IN LISTS links)
    get_filename_component(parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# orl_library(<name> DEPS <targets...>): a static library of every source in the current folder.
function(orl_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources})
  orl_layer_include_root(root)
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  orl_apply_options(${name})
endfunction()

# orl_test_suite(<name> LIBS <targets...> [GUI] [ENVIRONMENT <NAME=value...>]
#                [PROPERTIES <test properties...>] [ONE_PROCESS]
#                [LONG_TESTS <GoogleTest filter> LONG_TIMEOUT <seconds>]
#                [LOCKED_TESTS <GoogleTest filter> LOCK <resource>]): one test program of every
# *Test.cpp in the current folder. GUI suites get a QApplication on the offscreen platform, the
# others a QCoreApplication. ENVIRONMENT adds variables to the tests' environment, PROPERTIES sets
# further properties on every test. ONE_PROCESS runs the whole program as one test instead of one
# process per test: for programs whose tests share an expensive global environment (a database
# server). LONG_TESTS names the tests (patterns joined by ":") that get LONG_TIMEOUT as their time
# limit instead of the suite's: a test that runs for minutes on an idle machine, so that a machine
# ten times slower under load still lets it finish, while the others keep a limit that ends a
# hanging test soon. LOCKED_TESTS names the tests that hold the resource lock LOCK (a machine-wide
# thing they share with other suites' tests, as a port range) while the others run alongside.
function(orl_test_suite name)
  cmake_parse_arguments(ARG "GUI;ONE_PROCESS" "LONG_TESTS;LONG_TIMEOUT;LOCKED_TESTS;LOCK" "LIBS;ENVIRONMENT;PROPERTIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources})
  orl_layer_include_root(root)
  target_include_directories(${name} PRIVATE ${root})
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
  if(ARG_ONE_PROCESS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 ${ARG_PROPERTIES})
    return()
  endif()
  # The test names are GoogleTest's own: a row's printed value would put the bytes of its object,
  # pointers included, into the name, which then changes from build to build.
  set(apart "")
  foreach(filter IN ITEMS "${ARG_LONG_TESTS}" "${ARG_LOCKED_TESTS}")
    if(filter)
      string(APPEND apart ":${filter}")
    endif()
  endforeach()
  if(apart STREQUAL "")
    gtest_discover_tests(${name}
      NO_PRETTY_VALUES
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300 ${ARG_PROPERTIES})
    return()
  endif()
  string(SUBSTRING "${apart}" 1 -1 apart)
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "-${apart}"
    PROPERTIES TIMEOUT 300 ${ARG_PROPERTIES})
  if(ARG_LONG_TESTS)
    if(NOT ARG_LONG_TIMEOUT)
      message(FATAL_ERROR "orl_test_suite(${name}): LONG_TESTS needs LONG_TIMEOUT")
    endif()
    gtest_discover_tests(${name}
      NO_PRETTY_VALUES
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${ARG_LONG_TESTS}"
      PROPERTIES TIMEOUT 300 ${ARG_PROPERTIES} TIMEOUT ${ARG_LONG_TIMEOUT})
  endif()
  if(ARG_LOCKED_TESTS)
    if(NOT ARG_LOCK)
      message(FATAL_ERROR "orl_test_suite(${name}): LOCKED_TESTS needs LOCK")
    endif()
    gtest_discover_tests(${name}
      NO_PRETTY_VALUES
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${ARG_LOCKED_TESTS}"
      PROPERTIES TIMEOUT 300 ${ARG_PROPERTIES} RESOURCE_LOCK ${ARG_LOCK})
  endif()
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

# The environment of a test program not made by orl_test_suite: the same home and system root in
# the build tree, and its own temporary folder there, so that neither it nor what it drives writes
# into the real home, the machine's system places or /tmp's shared places.
function(orl_test_environment test)
  set(home ${CMAKE_BINARY_DIR}/test-home)
  file(MAKE_DIRECTORY ${home}/tmp)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
    "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config" "XDG_DATA_HOME=${home}/.local/share"
    "KORVANE_SYSTEM_ROOT=${home}/system-root" "TMPDIR=${home}/tmp" "QT_QPA_PLATFORM=offscreen")
endfunction()
