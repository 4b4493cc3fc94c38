# Checks the shared libraries the program given as FILE asks the loader for
# (its DT_NEEDED entries): each of NEEDED (a ;-list of names such as
# libsqlite3.so.0) must be there, so that the system's copy, which the
# distribution's security updates mend, is the one the program runs; none of
# UNNEEDED may be, so that a program never loads a library none of its paths
# use (halvgard-svctl and SQLite, say: a library loaded is start-up time).
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND readelf -dW "${FILE}"
                OUTPUT_VARIABLE dynamic ERROR_VARIABLE error RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "readelf -d failed on ${FILE}: ${error}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" lines "${dynamic}")
list(TRANSFORM lines REPLACE ".*\\[([^]\n]+)\\]$" "\\1")
set(wrong)
foreach(name IN LISTS NEEDED)
  if(NOT name IN_LIST lines)
    list(APPEND wrong "does not load ${name}")
  endif()
endforeach()
foreach(name IN LISTS UNNEEDED)
  if(name IN_LIST lines)
    list(APPEND wrong "loads ${name}")
  endif()
endforeach()
list(JOIN lines ", " shown)
if(wrong)
  list(JOIN wrong ", " said)
  message(FATAL_ERROR "${FILE} ${said} (it loads ${shown})")
endif()
message(STATUS "${FILE} loads ${shown}")
