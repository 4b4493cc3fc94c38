# Fails when the program given as FILE exports a symbol of a library it does
# not define: expat's XML_*, SQLite's sqlite3_* or anything of boost. A shared
# library loaded beside the program (fontconfig calls expat) would bind to
# the program's copy instead of the system's, which the distribution's
# security updates mend. Archives linked in stay hidden behind
# --exclude-libs,ALL (the top CMakeLists.txt).
#
# A shared library's data object that the program reads directly (a vtable,
# a static member) is moved into the program by a copy relocation and
# exported from there, so that the library uses that one copy: it is still
# the library's own definition, filled in by the loader from the library,
# and is not counted.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND nm -D --defined-only "${FILE}"
                OUTPUT_VARIABLE symbols ERROR_VARIABLE error RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm -D failed on ${FILE}: ${error}")
endif()
execute_process(COMMAND readelf -rW "${FILE}" COMMAND grep -E "R_[A-Z0-9_]+_COPY"
                OUTPUT_VARIABLE relocations ERROR_VARIABLE error RESULTS_VARIABLE results)
list(GET results 0 result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "readelf -r failed on ${FILE}: ${error}")
endif()
string(REGEX MATCHALL "R_[A-Z0-9_]+_COPY +[0-9a-f]+ +[^ \n@]+" copies "${relocations}")
list(TRANSFORM copies REPLACE "^R_[A-Z0-9_]+_COPY +[0-9a-f]+ +" "")

string(REGEX MATCHALL "[^\n]*[ \t](XML_|sqlite3_|_Z[A-Za-z0-9_]*5boost)[^\n]*" found "${symbols}")
set(foreign)
foreach(line IN LISTS found)
  string(REGEX REPLACE ".*[ \t]([^ \t@]+)(@.*)?$" "\\1" name "${line}")
  if(NOT name IN_LIST copies)
    list(APPEND foreign "${line}")
  endif()
endforeach()
if(foreign)
  list(LENGTH foreign count)
  list(JOIN foreign "\n" shown)
  message(FATAL_ERROR "${FILE} exports ${count} foreign symbols:\n${shown}")
endif()
message(STATUS "${FILE}: no foreign symbol among its dynamic symbols")
