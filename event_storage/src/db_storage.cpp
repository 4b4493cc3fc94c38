#include "event_storage/src/db_storage.h"

#include <exception>
#include <utility>

#include "Loom/opl/filter.h"
#include "event_storage/src/column_map.h"
#include "event_storage/src/global_table.h"
#include "event_storage/src/stored_events.h"
#include "fabric/dblite/dblite.h"
#include "fabric/opl/datasource.h"

namespace Vigil {
namespace EventStorage {

using detail::GlobalSchemaRO;
using detail::GlobalSchemaRW;
using detail::GlobalTable;
namespace dblite = fabric::dblite;
namespace opl = fabric::opl;

class DBStorageImpl {
 public:
  // Errors of closing are of no use to anyone at this point.
  void CloseQuietly() {
    try {
      write.close();
    } catch (...) {
    }
    try {
      read.close();
    } catch (...) {
    }
  }

  opl::datasource<GlobalSchemaRW> write;
  opl::datasource<GlobalSchemaRO> read;
  bool read_only = false;
  bool no_table = false;  // read-only over a file without the event table
};

namespace {

// The presence test runs in a transaction that is never committed, so it
// leaves no trace in the file.
bool TablePresent(const std::string& path) {
  dblite::connection<char> conn(path, dblite::full);
  dblite::transaction<dblite::connection<char>> tran(conn, true);
  try {
    conn.execute(std::string("select count (1) from ") + detail::kEventTableName + ";");
    return true;
  } catch (const dblite::dblite_error&) {
    return false;
  }
}

void CreateTableIfMissing(const std::string& path) {
  if (TablePresent(path)) return;
  dblite::connection<char> conn(path, dblite::full);
  dblite::transaction<dblite::connection<char>> tran(conn, true);
  for (const std::string& statement : detail::CreationStatements()) conn.execute(statement);
  tran.commit();
}

// What the database said (its own text, as "database or disk is full"),
// without the source position of the wrapper's what(): the description of
// the storage's error is shown to people, while its own what() keeps where
// it was raised.
std::string DatabaseText(const fabric::Error& e) {
  if (e.Context() && !e.Context()->Description().empty()) return e.Context()->Description();
  return e.what();
}

std::wstring IdFilter(int id) { return L"(InstanceID == i'" + std::to_wstring(id) + L"')"; }

opl::query<GlobalTable> MakeQuery(const std::wstring& filter,
                                  const opl::datasource<GlobalSchemaRO>& read) {
  return Loom::OPL::CreateQuery<GlobalTable, GlobalSchemaRO>(filter, read);
}

}  // namespace

// The two conversions every filter operation makes; anything else passes.
#define EVENT_STORAGE_CONVERT_ERRORS(body)                                      \
  try {                                                                         \
    body                                                                        \
  } catch (const fabric::Error& e) {                                            \
    CF_THROW(db_storage::DBStorageException, DatabaseText(e));                  \
  } catch (const Loom::OPL::ParseErrorException& e) {                           \
    CF_THROW(db_storage::ParseErrorDBStorageException, e.Description());        \
  }

DBStorage::DBStorage(const std::string& path) : DBStorage(path, Access::ReadWrite) {}

DBStorage::DBStorage(const std::string& path, Access access)
    : impl_(std::make_shared<DBStorageImpl>()) {
  if (access == Access::ReadWrite) {
    try {
      CreateTableIfMissing(path);
      impl_->write.open(path, opl::create_if_missing);
      impl_->read.open(path, opl::create_if_missing);
    } catch (const fabric::Error& e) {
      impl_->CloseQuietly();
      CF_THROW(db_storage::DBStorageException, DatabaseText(e));
    }
    return;
  }
  impl_->read_only = true;
  try {
    // Nothing is created, and the connection refuses every write: a file
    // that only is read stays byte for byte as it was.
    impl_->read.open(path, opl::no_check);
    impl_->read.connection().execute("pragma query_only = 1;");
    // Reading the schema fails on a file that is no database.
    fabric::dblite::command<char> check(impl_->read.connection(), GlobalSchemaRO::get().exists());
    fabric::dblite::recordset<char> present = check.execute();
    impl_->no_table = present.eof() || fabric::dblite::value_cast<int>(present[0u]) == 0;
  } catch (const fabric::Error& e) {
    impl_->CloseQuietly();
    CF_THROW(db_storage::DBStorageException, DatabaseText(e));
  }
}

DBStorage::~DBStorage() { impl_->CloseQuietly(); }

// Count and Extract run on the read connection, which the storage holds
// open: a connection of their own would open the file and read its schema
// (the table and its 30 indexes) once more for every call.
std::size_t DBStorage::Count(const std::wstring& filter) {
  EVENT_STORAGE_CONVERT_ERRORS(
      opl::query<GlobalTable> query = MakeQuery(filter, impl_->read);
      if (impl_->no_table) return 0;
      return query.count(impl_->read.connection());)
}

namespace {

// What the notifier is handed of one row.
struct PageRow {
  ID_t object_id;
  ID_t instance_id;
  BinaryBuffer_t record;
};

}  // namespace

std::size_t DBStorage::Extract(IObjectNotifier& notifier, const std::wstring& filter,
                               std::size_t offset, std::size_t limit) {
  EVENT_STORAGE_CONVERT_ERRORS(
      opl::query<GlobalTable> query = MakeQuery(filter, impl_->read);
      // No count first: a selection without rows makes an empty page, which
      // returns 0 and calls the notifier for nothing, as an empty count
      // would, without walking every selected row of a large log.
      if (impl_->no_table) return 0;
      // The page is copied whole before the notifier sees a row: its one
      // select reads the file as one read transaction (a consistent page
      // while the service goes on writing), and that transaction has ended
      // before the first notifier call, so a slow sink (a pipe nobody
      // reads) never holds the file's lock against the service's writes.
      // The copy is the three columns handed on; the others are checked.
      std::vector<PageRow> page;
      // A row that does not read fails the page after the rows before it
      // are handed on, as reading a snapshot row by row does; a failure to
      // read the file itself hands on nothing, as a failed snapshot did.
      std::exception_ptr bad_row;
      {
        opl::cursor<GlobalTable> cursor = query.page(
            impl_->read.connection(), static_cast<unsigned>(offset), static_cast<unsigned>(limit));
        cursor.read_only({"ObjectID", "InstanceID", "Instance"});
        GlobalTable row;
        for (; !cursor.at_end(); cursor.next()) {
          try {
            cursor.object(row);
          } catch (const fabric::Error&) {
            bad_row = std::current_exception();
            break;
          }
          page.push_back({row.ObjectID, row.InstanceID, std::move(row.Instance)});
        }
      }
      for (const PageRow& r : page) CallNotifier(notifier, r.object_id, r.instance_id, r.record);
      if (bad_row) std::rethrow_exception(bad_row);
      return page.size();)
}

std::size_t DBStorage::Extract(IObjectNotifier& notifier, int id) {
  // One row at most has this identifier; a page of 0 rows would never show it.
  return Extract(notifier, IdFilter(id), 0, 1);
}

std::size_t DBStorage::Remove(const std::wstring& filter) {
  // The filter is read exactly as Count and Extract read it, so a text they
  // refuse (trailing groups, "()", blanks) removes nothing instead of more
  // rows than it names. An order clause is accepted and has no effect.
  RefuseWhenReadOnly();
  EVENT_STORAGE_CONVERT_ERRORS(
      opl::query<GlobalTable> query = MakeQuery(filter, impl_->read);
      return impl_->read.remove<GlobalTable>(query.condition());)
}

std::size_t DBStorage::Remove(const int& id) { return Remove(IdFilter(id)); }

namespace {

template <class Stored>
struct ColumnMap;
#define HALVGARD_COLUMN_MAP(suffix, filler)                                   \
  template <>                                                                 \
  struct ColumnMap<suffix> {                                                  \
    template <class D>                                                        \
    static void Fill(GlobalTable& row, const D& data) { columns::filler(row, data); } \
  };
HALVGARD_EVENT_COLUMN_MAP(HALVGARD_COLUMN_MAP)
#undef HALVGARD_COLUMN_MAP

template <class Stored>
GlobalTable MakeRow(const Stored& event) {
  const auto& box = event.GetObject();
  GlobalTable row;
  row.Date = box.Header.Date;
  row.TaskId = box.Header.TaskId;
  row.RuntimeTaskId = box.Header.RuntimeTaskId;
  row.TaskType = box.Header.TaskType;
  row.TaskName = box.Header.TaskName;
  row.Severity = box.Header.Severity;
  ColumnMap<Stored>::Fill(row, box.EventData);
  auto bytes = event.GetBinaryBuffer();
  row.Instance.assign(bytes.first, bytes.second);
  row.ObjectID = event.GetObjectId();
  return row;
}

}  // namespace

#define HALVGARD_DEFINE_INSERT(id, name, suffix, payload)            \
  ID_t DBStorage::Insert(const suffix& event) {                     \
    GlobalTable row = MakeRow(event);                               \
    try {                                                           \
      return static_cast<ID_t>(InsertGlobalTableRow(row));          \
    } catch (const fabric::Error& e) {                              \
      CF_THROW(db_storage::DBStorageException, DatabaseText(e));    \
    }                                                               \
  }
HALVGARD_EVENT_TABLE(HALVGARD_DEFINE_INSERT)
#undef HALVGARD_DEFINE_INSERT

void DBStorage::RefuseWhenReadOnly() const {
  if (impl_->read_only)
    CF_THROW(db_storage::DBStorageException, "The event database is open for reading only");
}

long long DBStorage::InsertGlobalTableRow(GlobalTable& row) {
  RefuseWhenReadOnly();
  return impl_->write.insert<GlobalTable>(&row);
}

void DBStorage::CallNotifier(IObjectNotifier& notifier, int object_id, int instance_id,
                             const std::vector<unsigned char>& record) {
  notifier.Receive(object_id, instance_id, record);
}

}  // namespace EventStorage
}  // namespace Vigil
