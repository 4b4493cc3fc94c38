// The supervisor registry's rows as it reads them back from its SQLite file
// (supervisor/src/supervisor/storage): a row of one of the three tables,
// each column of any storage class SQLite can hold (NULL, integer, real,
// text, blob, the bytes and numbers from the input), read by the object
// store's row reader and decoded by the registry's Translate functions.
// Refusals are the reader's storage-class and range errors and the
// decoding's std::runtime_error; a row that decodes is written back into a
// unit and must decode to an equal row. Every integer column is also read by
// SQLite itself (sqlite3_column_int64, beside the reader): a row that decodes
// holds exactly those numbers, and a flag that is neither 0 nor 1 never
// decodes.
//
// Input: one byte picks the table (task_process, product_config,
// bl_config); then per column, in the table's column order: one byte for the
// storage class (its value modulo 5: NULL, integer, real, text, blob), then
// an 8-byte number (integer, real) or a length byte and that many bytes.
// The last column takes the rest of the input when it is a text or blob.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fabric/dblite/dblite.h"
#include "fabric/error/error.h"
#include "fabric/opl/datasource.h"
#include "fuzz/fuzz_target.h"
#include "supervisor/src/supervisor/storage/storage.h"

namespace fuzz::registry_rows {
namespace {

using Loom::Supervisor::IStorage;
using Loom::Supervisor::Storage;

// Binds parameter `index` (from 1) of the insert from the input.
void BindColumn(sqlite3_stmt* statement, int index, bool last, Input& in) {
  const int kind = in.Byte() % 5;
  switch (kind) {
    case 0:
      sqlite3_bind_null(statement, index);
      break;
    case 1:
      sqlite3_bind_int64(statement, index, in.Number<std::int64_t>());
      break;
    case 2: {
      const std::uint64_t bits = in.Number<std::uint64_t>();
      double real;
      std::memcpy(&real, &bits, sizeof real);
      sqlite3_bind_double(statement, index, real);
      break;
    }
    default: {
      const bool text = kind == 3;
      const std::string bytes = last ? in.Rest() : in.Bytes(255);
      if (text)
        sqlite3_bind_text(statement, index, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
      else
        sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }
  }
}

// The one row of the table as the registry's reader fills a unit; false
// when the reader refuses a column's storage class.
template <class Unit>
bool ReadRow(const fabric::dblite::connection<char>& db, const fabric::opl::table_base& table,
             Unit& unit) {
  fabric::dblite::recordset<char> rows =
      db.execute(std::string("select *, rowid as rowid from ") + table.name() + ";");
  Check(!rows.eof(), "the inserted row is missing");
  try {
    fabric::opl::detail::makeup_object<Unit> reader(rows, &unit);
    reader.resolve_all_links(table.fields());
    reader.resolve_ouid(&unit);
  } catch (const fabric::Error&) {
    return false;  // "wrong internal type", "integer out of range"
  }
  return true;
}

// The column as SQLite's own 64-bit read gives it: NULL reads 0; empty for a
// value that is no integer.
std::optional<long long> StoredInteger(const fabric::dblite::connection<char>& db,
                                       const fabric::opl::table_base& table, const char* column) {
  const std::string sql = std::string("select ") + column + " from " + table.name() + ";";
  fabric::dblite::command<char> select(db, sql);
  sqlite3_stmt* statement = select.next_statement(nullptr)->handle();
  Check(sqlite3_step(statement) == SQLITE_ROW, "the inserted row is missing");
  const int kind = sqlite3_column_type(statement, 0);
  std::optional<long long> value;
  if (kind == SQLITE_NULL) value = 0;
  if (kind == SQLITE_INTEGER) value = sqlite3_column_int64(statement, 0);
  sqlite3_reset(statement);
  return value;
}

// What a decoded number must be: the column's own value.
void SameNumber(const fabric::dblite::connection<char>& db, const fabric::opl::table_base& table,
                const char* column, long long decoded) {
  const std::optional<long long> stored = StoredInteger(db, table, column);
  Check(stored.has_value(), std::string("a row decodes with no integer in ") + column);
  Check(*stored == decoded, std::string("a row decodes ") + column + " as " +
                                std::to_string(decoded) + ", SQLite holds " +
                                std::to_string(*stored));
}

template <class Unit, class Row, class Translate>
bool Decode(const Unit& unit, Row& row, Translate translate) {
  try {
    translate(unit, row);
  } catch (const std::runtime_error&) {
    return false;
  }
  return true;
}

bool SameTask(const IStorage::TaskProcessType& a, const IStorage::TaskProcessType& b) {
  return a.task_process_id == b.task_process_id && a.product_id == b.product_id &&
         a.type == b.type && a.path == b.path && a.state == b.state;
}

bool SameProduct(const IStorage::ProductType& a, const IStorage::ProductType& b) {
  return a.product_id == b.product_id && a.bl_path == b.bl_path && a.cmd_line == b.cmd_line &&
         a.env == b.env && a.startup_enable == b.startup_enable;
}

void TaskRow(const fabric::dblite::connection<char>& db, const fabric::opl::table_base& table) {
  Storage::TaskProcessStorageUnit unit;
  IStorage::TaskProcessType row;
  if (!ReadRow(db, table, unit) || !Decode(unit, row, &Storage::TranslateTask)) return;
  SameNumber(db, table, "task_process_id", row.task_process_id);
  SameNumber(db, table, "product_id", row.product_id);
  SameNumber(db, table, "task_process_type", row.type);
  SameNumber(db, table, "task_process_state", row.state);
  Storage::TaskProcessStorageUnit again;
  again.task_process_id = row.task_process_id;
  again.product_id = row.product_id;
  again.task_process_type = row.type;
  again.task_process_state = row.state;
  again.task_process_path = row.path;
  IStorage::TaskProcessType back;
  Storage::TranslateTask(again, back);
  Check(SameTask(back, row), "a task_process row decodes differently once written back");
}

void ProductRow(const fabric::dblite::connection<char>& db, const fabric::opl::table_base& table) {
  Storage::ProductRegistrationStorageUnit unit;
  IStorage::ProductType row;
  const std::optional<long long> flag = StoredInteger(db, table, "startup_enable");
  if (!ReadRow(db, table, unit) || !Decode(unit, row, &Storage::TranslateProduct)) return;
  Check(flag == 0 || flag == 1, "a row decodes with a startup_enable other than 0 or 1");
  SameNumber(db, table, "startup_enable", row.startup_enable ? 1 : 0);
  SameNumber(db, table, "product_id", row.product_id);
  const Storage::ProductRegistrationStorageUnit again(row);
  IStorage::ProductType back;
  Storage::TranslateProduct(again, back);
  Check(SameProduct(back, row), "a product_config row decodes differently once written back");
}

void BLRow(const fabric::dblite::connection<char>& db, const fabric::opl::table_base& table) {
  Storage::BLStorageUnit unit;
  IStorage::BLType row;
  if (!ReadRow(db, table, unit)) return;
  SameNumber(db, table, "product_id", unit.product_id);
  Storage::TranslateBL(unit, row);
  Check(row.product_id == unit.product_id && row.bl_address == unit.bl_address &&
            row.bl_control_address == unit.bl_control_address,
        "a bl_config row decodes to other values");
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  UseUtf8Locale();
  Input in(data, size);
  const auto& tables = Storage::StorageSchema::get().tables();
  const std::size_t which = in.Byte() % tables.size();
  const fabric::opl::table_base& table = *tables[which];

  fabric::dblite::connection<char> db(":memory:", fabric::dblite::off);
  fabric::dblite::command<char>::execute(fabric::dblite::command<char>(db, table.create()));
  const std::size_t columns = table.fields().size();
  std::string insert = std::string("insert into ") + table.name() + " values(";
  for (std::size_t i = 0; i < columns; ++i) insert += i == 0 ? "?" : ",?";
  insert += ");";
  fabric::dblite::command<char> command(db, insert);
  sqlite3_stmt* statement = command.next_statement(nullptr)->handle();
  for (std::size_t i = 0; i < columns; ++i)
    BindColumn(statement, static_cast<int>(i + 1), i + 1 == columns, in);
  fabric::dblite::command<char>::execute(command);

  // The schema registers task_process, product_config, bl_config in order.
  if (which == 0)
    TaskRow(db, table);
  else if (which == 1)
    ProductRow(db, table);
  else
    BLRow(db, table);
  return 0;
}

}  // namespace fuzz::registry_rows
