# halvgard_fuzz_target(<name> <library>...)
#
# A fuzz target fuzz/<name>/<name>_fuzz.cpp defining
# `int FuzzOne(const uint8_t*, size_t)`. With tests, <name>_replay_test runs
# it over every file of fuzz/corpus/<name>/; with HALVGARD_FUZZ (clang),
# <name>_fuzzer is the libFuzzer program (see fuzz/run.sh).
function(halvgard_fuzz_target name)
  set(source ${PROJECT_SOURCE_DIR}/fuzz/${name}/${name}_fuzz.cpp)
  if(HALVGARD_TESTS)
    add_executable(${name}_replay_test ${source} ${PROJECT_SOURCE_DIR}/fuzz/replay_test.cpp)
    target_link_libraries(${name}_replay_test PRIVATE ${ARGN} GTest::gtest_main)
    target_compile_definitions(${name}_replay_test PRIVATE
      FUZZ_CORPUS_DIR="${PROJECT_SOURCE_DIR}/fuzz/corpus/${name}")
    gtest_discover_tests(${name}_replay_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  endif()
  if(HALVGARD_FUZZ)
    add_executable(${name}_fuzzer ${source} ${PROJECT_SOURCE_DIR}/fuzz/libfuzzer_main.cpp)
    target_link_libraries(${name}_fuzzer PRIVATE ${ARGN})
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()
