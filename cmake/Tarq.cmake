# Helpers shared by every folder's CMakeLists.

# tarq_legacy_library(NAME SOURCES...): a library of the legacy code. Its fixed-point
# arithmetic relies on two's-complement wrap-around, and its intrusive lists alias
# headers as nodes, so both of those are made defined behaviour.
function(tarq_legacy_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fwrapv -fno-strict-aliasing)
endfunction()

# tarq_precompile_headers(TARGET HEADERS...): headers nearly every C++ source of the
# target includes and whose parsing is most of a compile (the standard library's
# containers, the UI library), parsed once per target instead of once per
# source. Only for headers the sources include anyway: a source sees them first, which
# changes nothing for headers that do not read macros set by their includer.
option(TARQ_PCH "Precompile the heaviest headers each target's sources share" ON)
function(tarq_precompile_headers target)
  if(NOT TARQ_PCH)
    return()
  endif()
  set(headers)
  foreach(header IN LISTS ARGN)
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# tarq_library(NAME SOURCES...): a library of the newer code.
function(tarq_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# Every test has a time limit, far above its normal run even on a loaded machine and
# under the sanitizers, so that a hang ends as a failure under the test's own name instead
# of holding the whole run. Tests that run the whole game wait on the game's own states
# with one generous limit of their own (TARQ_GAME_RUN_LIMIT, in seconds, which the test
# fixture reads; it counts from when the test has the X display to itself). ctest's limit
# for them is twice that: it also covers the wait for the display while other tests' games
# hold it, and lets the fixture end a hung game and print its log first. Those on the X
# display take it one at a time (their fixture locks it); ctest runs the game runs one at
# a time too, so its other slots go to the other tests instead of to games that only wait
# for the display.
set(TARQ_TEST_TIMEOUT 300 CACHE STRING "Time limit of a test, in seconds")
set(TARQ_GAME_RUN_LIMIT 1800 CACHE STRING "Overall limit of a test that runs the whole game, in seconds")
math(EXPR TARQ_GAME_RUN_TIMEOUT "${TARQ_GAME_RUN_LIMIT} * 2")
# The sanitized build is unoptimised and checks every access: the in-process tests that
# load the UI documents over and over (the generated key walks over the option panels)
# run about fifteen times slower there, so their limit is three times the ordinary one.
if(TARQ_SANITIZE)
  math(EXPR tarq_test_timeout "${TARQ_TEST_TIMEOUT} * 3")
else()
  set(tarq_test_timeout ${TARQ_TEST_TIMEOUT})
endif()

# tarq_test(NAME SOURCES... LIBS libs... [GAME_RUNS filter] [WINDOWS filter]): one
# GoogleTest executable per library, each test run as its own process. The shared test main
# (tests/support) sets the environment every test expects: dummy audio, offscreen video,
# the game and source folders. GAME_RUNS names (as a GoogleTest filter) the tests that run
# the whole game: they get the game-run limit, every other test the ordinary one. WINDOWS
# names the tests that open windows of their own on the X display: they wait while a game
# run holds it, so their limit is the game run's too. Test sources get no precompiled
# headers: GCC 12 then reports false array-bounds warnings from inside the standard string
# code inlined into them, which -Werror makes errors.
#
# A test executable's sources are compiled in batches (a unity build): each source parses
# the standard library, GoogleTest and the headers of the library it tests again, and that
# parsing was most of the build's time. File-local names therefore have to be unique across
# a target's sources. A source that compiles a single-header library's implementation
# stays out of the batches (SKIP_UNITY_BUILD_INCLUSION). Every batched source is an
# included file to the compiler, which then warns of test fixtures in an anonymous
# namespace as if they were in a header; that warning is for headers and is off here.
option(TARQ_UNITY_TESTS "Compile each test executable's sources in batches" ON)
set(TARQ_UNITY_BATCH 8 CACHE STRING "Sources per batch of a test executable")
# The UI library, the UI and its screens are batched the same way: once the tests were
# batched their compiles were most of a clean build. A one-file edit there rebuilds its
# batch; TARQ_UNITY_UI=OFF compiles them one source at a time again.
option(TARQ_UNITY_UI "Compile the UI library, the UI and its screens in batches" ON)
function(tarq_unity_ui_library name)
  if(TARQ_UNITY_UI)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                             UNITY_BUILD_BATCH_SIZE ${TARQ_UNITY_BATCH})
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
function(tarq_test name)
  cmake_parse_arguments(T "" "GAME_RUNS;WINDOWS" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE tarq_test_support ${T_LIBS} GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE -fwrapv -fno-strict-aliasing)
  if(NOT TARQ_TEST_DEBUG_INFO)
    target_compile_options(${name} PRIVATE -g1)
  endif()
  if(TARQ_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                             UNITY_BUILD_BATCH_SIZE ${TARQ_UNITY_BATCH})
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  set(others "")
  if(T_GAME_RUNS)
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${T_GAME_RUNS}"
      PROPERTIES TIMEOUT ${TARQ_GAME_RUN_TIMEOUT} ENVIRONMENT TARQ_GAME_RUN_LIMIT=${TARQ_GAME_RUN_LIMIT}
                 RESOURCE_LOCK tarq_game_run ${T_PROPERTIES})
    string(APPEND others ":${T_GAME_RUNS}")
  endif()
  if(T_WINDOWS)
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${T_WINDOWS}"
      PROPERTIES TIMEOUT ${TARQ_GAME_RUN_TIMEOUT} ${T_PROPERTIES})
    string(APPEND others ":${T_WINDOWS}")
  endif()
  if(others)
    string(SUBSTRING "${others}" 1 -1 others)
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "-${others}"
      PROPERTIES TIMEOUT ${tarq_test_timeout} ${T_PROPERTIES})
  else()
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${tarq_test_timeout} ${T_PROPERTIES})
  endif()
endfunction()
