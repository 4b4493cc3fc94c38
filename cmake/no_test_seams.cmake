# Fails when the library or program given as FILE defines a test seam: a name
# in a namespace called testing or ending in _testing, or one ending in
# ForTest. What steers the code in tests lives in libraries that only test
# programs link (libnet_testing, fabric_testing, console_testing, ...).
execute_process(COMMAND nm -C --defined-only "${FILE}"
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${FILE}")
endif()
string(REGEX MATCHALL "[^\n]*(testing::|ForTest[^A-Za-z0-9_])[^\n]*" seams "${symbols}")
if(seams)
  list(JOIN seams "\n" shown)
  message(FATAL_ERROR "${FILE} carries test seams:\n${shown}")
endif()
