# Fails when the library or program given as FILE defines a test seam: a name
# in a namespace called testing or ending in _testing, or one with ForTest or
# ForTesting in it. What steers the code in tests lives in libraries that only test
# programs link (libnet_testing, fabric_testing, console_testing, ...).
execute_process(COMMAND nm -C --defined-only "${FILE}"
                COMMAND grep -E "testing::|ForTest(ing)?"
                OUTPUT_VARIABLE seams RESULTS_VARIABLE results)
list(GET results 0 nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${FILE}")
endif()
if(seams)
  message(FATAL_ERROR "${FILE} carries test seams:\n${seams}")
endif()
