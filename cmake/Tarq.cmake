# Helpers shared by every folder's CMakeLists.

# tarq_legacy_library(NAME SOURCES...): a library of the legacy code. Its fixed-point
# arithmetic relies on two's-complement wrap-around, and its intrusive lists alias
# headers as nodes, so both of those are made defined behaviour.
function(tarq_legacy_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fwrapv -fno-strict-aliasing)
endfunction()

# tarq_library(NAME SOURCES...): a library of the newer code.
function(tarq_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# tarq_test(NAME SOURCES... LIBS libs...): one GoogleTest executable per library,
# each test run as its own process. The shared test main (tests/support) sets the
# environment every test expects: dummy audio, offscreen video, the game and source folders.
function(tarq_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE tarq_test_support ${T_LIBS} GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE -fwrapv -fno-strict-aliasing)
  if(NOT TARQ_TEST_DEBUG_INFO)
    target_compile_options(${name} PRIVATE -g1)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${T_PROPERTIES})
endfunction()
