// Fuzz target: an event log file a user names (the control tool's --db),
// opened for reading only and paged as the query command pages it: the page's
// rows are read in the cursor's partial mode (ObjectID, InstanceID and
// Instance read, every other column only checked for its storage class).
//
// Input: a flags byte, a filter byte (one of kFilters), an offset byte and a
// limit byte (both modulo small bounds), then the file. With flag bit 0 the
// rest of the input is the file's bytes as they stand. Otherwise the file is
// built: bit 1 writes it in UTF-16 (bit 2: big-endian), bits 3-4 pick the
// table: the event table as the service makes it (0), the same with its
// indexes (1), a table of the input's columns (2), the same without rowid
// (3, its first column the key). For an own table, a byte gives the number of
// columns, then two bytes per column pick its name (one of the event table's
// 31, "rowid", a name the log does not know, or two of the 31 in another
// case) and its declared type; a name already taken (ignoring case) is
// skipped. A byte gives the number of rows, then each row gives each
// column's value: a storage class byte (modulo 5: NULL, integer, real, text,
// blob), then an 8-byte number or a 2-byte length and that many bytes
// (numbers big-endian). A row SQLite refuses is left out.
//
// Opening may fail with DBStorageException (a file that is no database),
// and paging with DBStorageException (a row or the file does not read); the
// filters all parse, and a file whose page reads also counts. What the page
// hands on must be what reading each row whole gives (the cursor without its
// partial mode, on a connection of its own): the same rows, and a row that
// does not read ends the page at the same place, with the rows before it
// handed on; a failure to read the file itself hands on nothing. A page that
// reads has the size the count gives for its offset and limit, and the file
// stays byte for byte as it was. The two numbers handed on are also read by
// SQLite itself (sqlite3_column_int64 over the page's own select): each row
// handed on holds exactly those numbers, and a row whose number a 32-bit
// identifier cannot hold is never handed on.
#include <sqlite3.h>
#include <stdlib.h>
#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "Loom/opl/filter.h"
#include "event_storage/src/db_storage.h"
#include "event_storage/src/db_storage_exception.h"
#include "event_storage/src/global_table.h"
#include "fabric/dblite/dblite.h"
#include "fabric/error/error.h"
#include "fabric/opl/datasource.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::event_log_pages {
namespace {

namespace ES = Vigil::EventStorage;
namespace opl = fabric::opl;
using ES::detail::GlobalSchemaRO;
using ES::detail::GlobalTable;

// The filters of the query command over a file ("{rowid,d}": newest first),
// and others a user gives.
const wchar_t* const kFilters[] = {
    L"",
    L" {rowid,d}",
    L"(ObjectID == i'3') {rowid,d}",
    L"(Severity == i'3' or TaskName == s'scan') {Date,d}",
    L"(FileName LIKE s'%a%')",
    L"{Instance,a}",
};
constexpr unsigned kMaxOffset = 8;
constexpr unsigned kMaxLimit = 16;
constexpr unsigned kMaxColumns = 40;
constexpr unsigned kMaxRows = 12;

const char* const kColumnNames[] = {
    "InstanceID",
#define HALVGARD_FUZZ_COLUMN_NAME(name, type, decl) #name,
    HALVGARD_EVENT_COLUMNS(HALVGARD_FUZZ_COLUMN_NAME)
#undef HALVGARD_FUZZ_COLUMN_NAME
    "rowid",
    "Unknown",
    "objectid",  // column names are matched ignoring ASCII case
    "INSTANCE",
};
// InstanceID and the other columns of the service's table.
#define HALVGARD_FUZZ_COUNT_COLUMN(name, type, decl) +1
constexpr std::size_t kServiceColumns = 1 HALVGARD_EVENT_COLUMNS(HALVGARD_FUZZ_COUNT_COLUMN);
#undef HALVGARD_FUZZ_COUNT_COLUMN
const char* const kDeclaredTypes[] = {"int", "text", "blob", "real", "", "integer primary key"};

// The process's own folder for the file, removed when the process ends.
class Folder {
 public:
  Folder() {
    std::string name = (std::filesystem::temp_directory_path() / "halvgard-fuzz-XXXXXX").string();
    Check(::mkdtemp(name.data()) != nullptr, "a temporary folder can be made");
    path_ = name;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File() const { return (path_ / "events.db").string(); }
  // Nothing left of the previous input's file.
  void Clear() const {
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      std::filesystem::remove(entry.path());
  }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Run(sqlite3* db, const std::string& sql) {
  // A statement SQLite refuses leaves the file without what it would make.
  ::sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

void BindColumn(sqlite3_stmt* statement, int index, Input& in) {
  const int kind = in.Byte() % 5;
  switch (kind) {
    case 0:
      ::sqlite3_bind_null(statement, index);
      break;
    case 1:
      ::sqlite3_bind_int64(statement, index, in.Number<std::int64_t>());
      break;
    case 2: {
      const std::uint64_t bits = in.Number<std::uint64_t>();
      double real;
      std::memcpy(&real, &bits, sizeof real);
      ::sqlite3_bind_double(statement, index, real);
      break;
    }
    default: {
      // Two length bytes: a stored record is longer than one byte can say.
      std::size_t length = in.Number<std::uint16_t>();
      std::string bytes;
      while (length-- > 0 && in.Left() > 0) bytes += static_cast<char>(in.Byte());
      if (kind == 3)
        ::sqlite3_bind_text(statement, index, bytes.data(), static_cast<int>(bytes.size()),
                            SQLITE_TRANSIENT);
      else
        ::sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()),
                            SQLITE_TRANSIENT);
    }
  }
}

void BuildFile(const std::string& path, std::uint8_t flags, Input& in) {
  sqlite3* db = nullptr;
  if (::sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    ::sqlite3_close(db);
    throw Finding("the fuzz target cannot make its file");
  }
  // The file is made in one transaction and never synced: it is read by
  // the same process right after.
  Run(db, "pragma page_size = 512;");
  if (flags & 2)
    Run(db, flags & 4 ? "pragma encoding = 'UTF-16be';" : "pragma encoding = 'UTF-16le';");
  Run(db, "pragma synchronous = off; pragma journal_mode = memory; begin;");
  const int shape = (flags >> 3) & 3;
  std::size_t columns = 0;
  if (shape < 2) {
    const auto& statements = ES::detail::CreationStatements();
    Run(db, statements.front());
    if (shape == 1)
      for (std::size_t i = 1; i < statements.size(); ++i) Run(db, statements[i]);
    columns = kServiceColumns;
  } else {
    const unsigned wanted = in.Byte() % (kMaxColumns + 1);
    std::vector<const char*> names;
    std::string create = std::string("create table ") + ES::detail::kEventTableName + "(";
    for (unsigned i = 0; i < wanted; ++i) {
      const char* name = kColumnNames[in.Byte() % std::size(kColumnNames)];
      const char* type = kDeclaredTypes[in.Byte() % std::size(kDeclaredTypes)];
      if (std::find_if(names.begin(), names.end(), [name](const char* taken) {
            return ::strcasecmp(taken, name) == 0;
          }) != names.end())
        continue;
      create += std::string(names.empty() ? "" : ", ") + name + " " + type;
      names.push_back(name);
    }
    if (shape == 3 && !names.empty()) create += std::string(", primary key(") + names[0] + ")";
    create += shape == 3 ? ") without rowid;" : ");";
    Run(db, create);
    columns = names.size();
  }
  const unsigned rows = in.Byte() % (kMaxRows + 1);
  if (columns != 0 && rows != 0) {
    std::string insert = std::string("insert into ") + ES::detail::kEventTableName + " values(";
    for (std::size_t i = 0; i < columns; ++i) insert += i == 0 ? "?" : ",?";
    insert += ");";
    sqlite3_stmt* statement = nullptr;
    if (::sqlite3_prepare_v2(db, insert.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      for (unsigned r = 0; r < rows; ++r) {
        for (std::size_t i = 0; i < columns; ++i)
          BindColumn(statement, static_cast<int>(i + 1), in);
        ::sqlite3_step(statement);
        ::sqlite3_reset(statement);
        ::sqlite3_clear_bindings(statement);
      }
    }
    ::sqlite3_finalize(statement);
  }
  Run(db, "commit;");
  Check(::sqlite3_close(db) == SQLITE_OK, "the fuzz target's file closes");
}

struct PageRow {
  ES::ID_t object_id;
  ES::ID_t instance_id;
  ES::BinaryBuffer_t record;
  bool operator==(const PageRow&) const = default;
};

struct Collector : ES::IObjectNotifier {
  void Receive(ES::ID_t object_id, ES::ID_t instance_id,
               const ES::BinaryBuffer_t& record) override {
    rows.push_back({object_id, instance_id, record});
  }
  std::vector<PageRow> rows;
};

// How a page ended.
enum class End { kRead, kBadRow, kFailed };

struct Whole {
  std::vector<PageRow> rows;  // before the row that did not read, if any
  End end = End::kRead;
};

// The page as reading each of its rows whole gives it.
Whole ReadWhole(const std::string& path, const std::wstring& filter, unsigned offset,
                unsigned limit) {
  Whole whole;
  try {
    opl::datasource<GlobalSchemaRO> source;
    source.open(path, opl::no_check);
    source.connection().execute("pragma query_only = 1;");
    {
      fabric::dblite::command<char> check(source.connection(), GlobalSchemaRO::get().exists());
      fabric::dblite::recordset<char> present = check.execute();
      if (present.eof() || fabric::dblite::value_cast<int>(present[0u]) == 0) return whole;
    }
    opl::query<GlobalTable> query =
        Loom::OPL::CreateQuery<GlobalTable, GlobalSchemaRO>(filter, source);
    opl::cursor<GlobalTable> cursor = query.page(source.connection(), offset, limit);
    for (; !cursor.at_end(); cursor.next()) {
      GlobalTable row;
      try {
        cursor.object(row);
      } catch (const fabric::Error&) {
        whole.end = End::kBadRow;
        return whole;
      }
      whole.rows.push_back({row.ObjectID, row.InstanceID, row.Instance});
    }
  } catch (const fabric::Error&) {
    whole.rows.clear();
    whole.end = End::kFailed;
  }
  return whole;
}

// The page's ObjectID and InstanceID as SQLite's own 64-bit read gives them
// (a missing column or NULL reads 0; empty for a value that is no integer),
// over the select the page runs, with the filter's values bound.
struct StoredRow {
  std::optional<long long> object_id, instance_id;
};

std::vector<StoredRow> ReadStored(const std::string& path, const std::wstring& filter,
                                  unsigned offset, unsigned limit) {
  std::vector<StoredRow> rows;
  try {
    opl::datasource<GlobalSchemaRO> source;
    source.open(path, opl::no_check);
    source.connection().execute("pragma query_only = 1;");
    const opl::query<GlobalTable> query =
        Loom::OPL::CreateQuery<GlobalTable, GlobalSchemaRO>(filter, source);
    fabric::dblite::command<char> select(
        source.connection(), query.select_text(" limit " + std::to_string(limit) + " offset " +
                                               std::to_string(offset)));
    if (query.condition()) {
      opl::detail::makeup_query<GlobalTable> binder(select, nullptr);
      query.condition()->resolve(binder);
    }
    sqlite3_stmt* statement = select.next_statement(nullptr)->handle();
    const auto column = [statement](const char* name) {
      for (int i = 0; i < ::sqlite3_column_count(statement); ++i)
        if (::strcasecmp(::sqlite3_column_name(statement, i), name) == 0) return i;
      return -1;
    };
    const int object_id = column("ObjectID");
    const int instance_id = column("InstanceID");
    const auto value = [statement](int i) -> std::optional<long long> {
      if (i < 0) return 0;
      const int kind = ::sqlite3_column_type(statement, i);
      if (kind == SQLITE_NULL) return 0;
      if (kind != SQLITE_INTEGER) return std::nullopt;
      return ::sqlite3_column_int64(statement, i);
    };
    while (::sqlite3_step(statement) == SQLITE_ROW)
      rows.push_back({value(object_id), value(instance_id)});
    ::sqlite3_reset(statement);
  } catch (const fabric::Error&) {
    rows.clear();  // no table, or no database: nothing to compare
  }
  return rows;
}

bool FitsIdentifier(const std::optional<long long>& value) {
  return value && *value >= std::numeric_limits<ES::ID_t>::min() &&
         *value <= std::numeric_limits<ES::ID_t>::max();
}

void CompareWithStored(const Whole& whole, const std::vector<StoredRow>& stored) {
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const bool fits = FitsIdentifier(stored[i].object_id) && FitsIdentifier(stored[i].instance_id);
    if (i >= whole.rows.size()) {
      Check(fits || whole.end != End::kRead, "a page ends early at a row it could carry");
      return;
    }
    Check(fits, "a row whose identifier is wider than 32 bits is handed on");
    Check(whole.rows[i].object_id == *stored[i].object_id &&
              whole.rows[i].instance_id == *stored[i].instance_id,
          "a row is handed on with other numbers than SQLite holds: ObjectID " +
              std::to_string(*stored[i].object_id) + " as " +
              std::to_string(whole.rows[i].object_id) + ", InstanceID " +
              std::to_string(*stored[i].instance_id) + " as " +
              std::to_string(whole.rows[i].instance_id));
  }
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  UseUtf8Locale();
  static const Folder folder;
  folder.Clear();
  const std::string path = folder.File();

  Input in(data, size);
  const std::uint8_t flags = in.Byte();
  const std::wstring filter = kFilters[in.Byte() % std::size(kFilters)];
  const unsigned offset = in.Byte() % kMaxOffset;
  const unsigned limit = in.Byte() % (kMaxLimit + 1);
  if (flags & 1) {
    const std::string bytes = in.Rest();
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  } else {
    BuildFile(path, flags, in);
  }

  const Whole whole = ReadWhole(path, filter, offset, limit);
  if (whole.end != End::kFailed) CompareWithStored(whole, ReadStored(path, filter, offset, limit));
  const std::string before = ReadFile(path);
  {
    std::unique_ptr<ES::DBStorage> db;
    try {
      db = std::make_unique<ES::DBStorage>(path, ES::DBStorage::Access::ReadOnly);
    } catch (const db_storage::DBStorageException&) {
      return 0;
    }
    Collector page;
    bool raised = false;
    std::size_t got = 0;
    try {
      got = db->Extract(page, filter, offset, limit);
    } catch (const db_storage::ParseErrorDBStorageException&) {
      throw Finding("a filter of the event table does not parse");
    } catch (const db_storage::DBStorageException&) {
      raised = true;
    }
    Check(raised == (whole.end != End::kRead),
          raised ? "the page fails where reading its rows whole does not"
                 : "the page reads where reading its rows whole fails");
    Check(page.rows == whole.rows, "the page hands on other rows than reading them whole");
    if (!raised) {
      Check(got == page.rows.size(), "the page's size is not the rows it handed on");
      const std::size_t count = db->Count(filter);
      const std::size_t expected =
          count > offset ? std::min<std::size_t>(count - offset, limit) : 0;
      Check(got == expected, "the page's size disagrees with the count");
    }
  }
  Check(ReadFile(path) == before, "reading the file changed it");
  return 0;
}

}  // namespace fuzz::event_log_pages
