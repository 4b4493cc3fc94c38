// Benchmarks beside the sqlite3 command-line tool: the tool run on a database
// file the benchmark made, and the check that lets a benchmark reuse a file
// an earlier run generated.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fabric/dblite/dblite.h"

namespace bench {

// Feeds `script` to the sqlite3 tool on `file` and drops the tool's output.
// Aborts when the tool cannot be started or fails: a figure from a tool that
// did not run the script would mean nothing.
inline void Sqlite3Tool(const std::string& file, const std::string& script) {
  const std::string cmd = "sqlite3 " + file + " > /dev/null";
  FILE* p = ::popen(cmd.c_str(), "w");
  if (!p) std::abort();
  std::fwrite(script.data(), 1, script.size(), p);
  if (::pclose(p) != 0) std::abort();
}

// Whether `file` already holds an event table of exactly `rows` rows; false
// for a missing file, one that is no database or one without the table.
inline bool HasRows(const char* file, int rows) {
  namespace dblite = fabric::dblite;
  dblite::connection<char> db(file, dblite::off);
  try {
    return dblite::value_cast<int>(db.execute("select count(*) from PONDIXTable;")[0u]) == rows;
  } catch (const dblite::dblite_error&) {
    return false;
  }
}

}  // namespace bench
