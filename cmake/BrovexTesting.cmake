# GoogleTest is built from the system's sources for every preset, so the
# native, sanitizer and MinGW builds all link a matching copy.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

if(CMAKE_CROSSCOMPILING)
  set(BROVEX_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(BROVEX_BROWSER_STANDIN ${CMAKE_BINARY_DIR}/tests/browser-standin)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/browser-standin.in ${BROVEX_BROWSER_STANDIN}
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
endif()

# brovex_add_gtest(NAME SOURCES ... [LIBS ...] [LABELS ...] [SERIAL])
# One test program; each GoogleTest case becomes one CTest test. Discovery runs
# when the tests run, so building never needs Wine.
function(brovex_add_gtest name)
  cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_SOURCES)
    add_custom_target(${name})  # a test folder that has no tests yet
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(labels ${ARG_LABELS})
  if(CMAKE_CROSSCOMPILING)
    list(APPEND labels windows)
  else()
    list(APPEND labels native)
  endif()
  if(ARG_SERIAL)
    # Tests that start programs on the shared desktop must not overlap. A lock
    # set by tests discovered at test time is not honoured, so these are found
    # in the sources when configuring.
    gtest_add_tests(TARGET ${name} SOURCES ${ARG_SOURCES} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                    TEST_LIST found)
    set_tests_properties(${found} PROPERTIES LABELS "${labels}" TIMEOUT 300 RUN_SERIAL TRUE)
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES LABELS "${labels}" TIMEOUT 300)
endfunction()
