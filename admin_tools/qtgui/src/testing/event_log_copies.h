// Tests only: a large event log made fast. The stand-in stores each event in
// a transaction of its own; a test that needs tens of thousands of rows stores
// one honestly and has it copied here, in one transaction on the database
// file, every column as it is (the record bytes, its date, its severity), each
// copy under a new instance identifier.
#pragma once

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace qtgui_testing {

// Adds `copies` copies of the row `instance_id` of the event log at `db_path`.
// Throws std::runtime_error with SQLite's message.
inline void CopyStoredEvent(const std::string& db_path, int instance_id, int copies) {
  sqlite3* db = nullptr;
  if (sqlite3_open(db_path.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + db_path);
  }
  // Every column but the identifier, in the table's order.
  std::string columns;
  sqlite3_stmt* info = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA table_info(PONDIXTable)", -1, &info, nullptr);
  while (info != nullptr && sqlite3_step(info) == SQLITE_ROW) {
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
    if (name == "InstanceID") continue;
    columns += (columns.empty() ? "" : ",") + name;
  }
  sqlite3_finalize(info);
  const std::string sql =
      "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(copies) + ") INSERT INTO PONDIXTable(" + columns + ") SELECT " + columns +
      " FROM PONDIXTable, n WHERE InstanceID = " + std::to_string(instance_id) + "; COMMIT;";
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  if (rc != SQLITE_OK || columns.empty()) throw std::runtime_error("cannot copy rows: " + message);
}

}  // namespace qtgui_testing
