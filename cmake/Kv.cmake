# Helpers shared by every folder: globbed libraries and one-call tests, benchmarks and fuzz targets.

set(KV_INCLUDE_DIRS
  ${CMAKE_SOURCE_DIR}/src
  ${CMAKE_SOURCE_DIR}/src/System/Include
  ${CMAKE_SOURCE_DIR}/host/include)

# kv_glob_library(name DIRS d1 d2 ... [EXCLUDE regex] [LIBS ...])
function(kv_glob_library name)
  cmake_parse_arguments(A "" "EXCLUDE" "DIRS;LIBS" ${ARGN})
  set(sources "")
  foreach(d IN LISTS A_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(A_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name} has no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${KV_INCLUDE_DIRS})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# Adds every immediate subfolder that has a CMakeLists.txt, so each area owns its own list.
function(kv_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

find_package(GTest QUIET)

# Tests and benchmarks in a sanitizer build: their own code is mostly assertion macros and timing
# loops around calls into the game. Unoptimised it compiles in half the time, while the game code
# it calls keeps its optimisation; and it carries none of the fuzzers' coverage counters, which
# only the game's code needs. KV_UNITY_TESTS compiles each test binary's files a few at a time as
# one, which parses the shared headers once for the batch: a test file's own helpers must then
# keep names that no other file of its binary uses.
option(KV_UNITY_TESTS "Compile each test binary's files in batches" OFF)
function(kv_harness_build_options name)
  if(KV_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  if(KV_FUZZ)
    get_target_property(options ${name} COMPILE_OPTIONS)
    list(REMOVE_ITEM options ${KV_FUZZ_COVERAGE})
    set_target_properties(${name} PROPERTIES COMPILE_OPTIONS "${options}")
  endif()
endfunction()
include(GoogleTest)

# kv_add_test(target SOURCES ... [LIBS ...] [ONE_PROCESS])
# ONE_PROCESS registers the binary as one test: its cases share one recorded game run (set up once
# per process), which ctest would otherwise repeat for every case.
function(kv_add_test name)
  cmake_parse_arguments(A "ONE_PROCESS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${KV_INCLUDE_DIRS} ${CMAKE_SOURCE_DIR}/tools/lib ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
  # The folders reach tests as definitions: a list in ENVIRONMENT would be split by the discovery.
  target_compile_definitions(${name} PRIVATE KV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KV_BUILD_DIR="${CMAKE_BINARY_DIR}")
  kv_harness_build_options(${name})
  if(KV_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  if(A_ONE_PROCESS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "KV_TEST_MODE=1")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "KV_TEST_MODE=1")
  endif()
endfunction()

find_package(benchmark QUIET)

# kv_add_bench(target SOURCES ... [LIBS ...])
function(kv_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  # tests/: the rigs the benchmarks share with the tests (a fresh machine, the arena editor).
  target_include_directories(${name} PRIVATE ${KV_INCLUDE_DIRS} ${CMAKE_SOURCE_DIR}/tools/lib ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  kv_harness_build_options(${name})
  set_property(GLOBAL APPEND PROPERTY KV_BENCH_TARGETS ${name})
endfunction()

# kv_add_fuzz(target SOURCES ... [LIBS ...]): a libFuzzer target; CI runs each for a short time.
function(kv_add_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  # kv_fuzz_support (fuzz/FuzzSupport.cpp): the game's log is quiet in every target.
  add_executable(${name} ${A_SOURCES} $<TARGET_OBJECTS:kv_fuzz_support>)
  target_include_directories(${name} PRIVATE ${KV_INCLUDE_DIRS} ${CMAKE_SOURCE_DIR}/tools/lib ${CMAKE_SOURCE_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY KV_FUZZ_TARGETS ${name})
  # The seeds, each run once as a test: an input that once crashed a loader stays a test case.
  file(GLOB seeds CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/seeds/*)
  if(seeds)
    add_test(NAME ${name}_seeds COMMAND ${name} ${seeds})
  endif()
endfunction()
