# Fails when the library given as LIB defines a test seam: the program links
# that library, and what steers it in tests lives in console_testing only.
execute_process(COMMAND nm -C --defined-only "${LIB}"
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]*_testing::[^\n]*" seams "${symbols}")
if(seams)
  list(JOIN seams "\n" shown)
  message(FATAL_ERROR "${LIB} carries test seams:\n${shown}")
endif()
