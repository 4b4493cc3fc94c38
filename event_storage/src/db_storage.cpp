#include "event_storage/src/db_storage.h"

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
    CF_THROW(db_storage::DBStorageException, e.what());                         \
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
      CF_THROW(db_storage::DBStorageException, e.what());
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
    CF_THROW(db_storage::DBStorageException, e.what());
  }
}

DBStorage::~DBStorage() { impl_->CloseQuietly(); }

std::size_t DBStorage::Count(const std::wstring& filter) {
  EVENT_STORAGE_CONVERT_ERRORS(
      opl::query<GlobalTable> query = MakeQuery(filter, impl_->read);
      if (impl_->no_table) return 0;
      return query.count();)
}

std::size_t DBStorage::Extract(IObjectNotifier& notifier, const std::wstring& filter,
                               std::size_t offset, std::size_t limit) {
  EVENT_STORAGE_CONVERT_ERRORS(
      opl::query<GlobalTable> query = MakeQuery(filter, impl_->read);
      // No count first: a selection without rows makes an empty page, which
      // returns 0 and calls the notifier for nothing, as an empty count
      // would, without walking every selected row of a large log.
      if (impl_->no_table) return 0;
      opl::cursor<GlobalTable> cursor =
          query.all(static_cast<unsigned>(offset), static_cast<unsigned>(limit));
      // What the notifier is handed; the other columns are only checked.
      cursor.read_only({"ObjectID", "InstanceID", "Instance"});
      GlobalTable row;
      for (; !cursor.at_end(); cursor.next()) {
        cursor.object(row);
        CallNotifier(notifier, row.ObjectID, row.InstanceID, row.Instance);
      }
      return cursor.size();)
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
      CF_THROW(db_storage::DBStorageException, e.what());           \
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
