# Splits the program PROGRAM into STRIPPED (without its debug sections and
# symbol table, with a link to the debug file by name) and DEBUG (the debug
# sections and the symbol table alone), with OBJCOPY. Run by the install
# rules (install/CMakeLists.txt), so that an ordinary build pays nothing for
# it.
foreach(file "${STRIPPED}" "${DEBUG}")
  get_filename_component(folder "${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
endforeach()
execute_process(COMMAND "${OBJCOPY}" --only-keep-debug "${PROGRAM}" "${DEBUG}"
                RESULT_VARIABLE result ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "objcopy --only-keep-debug ${PROGRAM}: ${error}")
endif()
execute_process(COMMAND "${OBJCOPY}" --strip-all "--add-gnu-debuglink=${DEBUG}"
                        "${PROGRAM}" "${STRIPPED}"
                RESULT_VARIABLE result ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "objcopy --strip-all ${PROGRAM}: ${error}")
endif()
