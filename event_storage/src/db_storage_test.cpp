/*
 * Runs the event log against real SQLite files in temporary folders and checks the schema, the row
 * mapping, filters, paging, removal and read-only access. The fixture seeds 25 rows through
 * InsertGlobalTableRow, and a recording sink collects what Extract delivers, so the tests can
 * compare rows, order and counts. Some tests open a second, raw connection to the same file,
 * either to look at the schema or to plant column values the storage has to refuse. The expected
 * numbers follow from the seeding order, so changing it means recomputing them.
 */
#include "event_storage/src/db_storage.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common_files/testing/temp_folder.h"
#include "event_storage/src/db_info.h"
#include "event_storage/src/global_table.h"
#include "fabric/dblite/dblite.h"
#include "Loom/opl/filter.h"
#include "fabric/opl/datasource.h"

namespace Vigil {
namespace EventStorage {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using detail::GlobalTable;
namespace dblite = fabric::dblite;

using Row = std::pair<ID_t, ID_t>;  // object type, instance

// Copies each record, because the bytes are lent only for the duration of the call.
struct Recorder : IObjectNotifier {
  void Receive(ID_t object_id, ID_t instance_id, const BinaryBuffer_t& record) override {
    rows.emplace_back(object_id, instance_id);
    records.push_back(record);
    // The row is recorded before the throw, so the failing row is part of the count; 0 turns the
    // failure off.
    if (throw_after && rows.size() == throw_after) throw std::runtime_error("sink is full");
  }
  std::vector<Row> rows;
  std::vector<BinaryBuffer_t> records;
  std::size_t throw_after = 0;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> SchemaNames(const std::string& path) {
  dblite::connection<char> db(path, dblite::off);
  std::set<std::string> names;
  for (auto rs = db.execute("select name from sqlite_master;"); !rs.eof(); rs.move_next())
    names.insert(dblite::value_cast<std::string>(rs[0u]));
  return names;
}

TEST(EventTableTest, NewFileHoldsTheTableItsIndexesAndTheSequenceOnly) {
  CommonFiles::testing::TempFolder dir;
  const std::string path = dir / "events.db";
  { DBStorage db(path); }

  // SQLite creates sqlite_sequence by itself for a table with an autoincrement key, so it is
  // expected although no creation statement names it.
  std::set<std::string> expected = {"PONDIXTable", "sqlite_sequence"};
  const char* columns[] = {"InstanceID",
#define HALVGARD_EVENT_NAME(name, type, decl) #name,
                           HALVGARD_EVENT_COLUMNS(HALVGARD_EVENT_NAME)
#undef HALVGARD_EVENT_NAME
  };
  // InstanceID stands outside the column macro: 1 + 30 columns make 31.
  ASSERT_EQ(std::size(columns), 31u);
  // The Instance blob is the one column without an index, so 30 indexes join the table and
  // sqlite_sequence, 32 names in all.
  for (const char* c : columns)
    if (std::string(c) != "Instance") expected.insert(std::string("index_") + c);
  EXPECT_EQ(SchemaNames(path), expected);
  EXPECT_EQ(expected.size(), 32u);

  const std::string& create = detail::CreationStatements().front();
  // The exact length, together with the start and end checked below, catches a change in the
  // middle of the long statement without repeating it whole.
  EXPECT_EQ(create.size(), 633u);
  EXPECT_EQ(create.rfind("create table PONDIXTable(\tInstanceID INTEGER constraint Instance_PK "
                         "primary key autoincrement\t,ObjectID int\t,Instance blob\t,",
                         0),
            0u);
  EXPECT_THAT(create, ::testing::EndsWith("\t,Severity int);"));
  // One table statement followed by 30 index statements, in column order.
  EXPECT_EQ(detail::CreationStatements().size(), 31u);
  EXPECT_EQ(detail::CreationStatements()[1],
            "create index index_InstanceID on PONDIXTable(InstanceID);");
  EXPECT_EQ(detail::CreationStatements().back(),
            "create index index_Severity on PONDIXTable(Severity);");

  // SQLite keeps the statement without its final semicolon, so one is added before comparing;
  // substr(12) drops the 12 characters of "create table", whose capitals differ.
  dblite::connection<char> raw(path, dblite::off);
  // SQLite keeps the text as given, but for the capitals of its first words.
  EXPECT_EQ(dblite::value_cast<std::string>(
                raw.execute("select sql from sqlite_master where name='PONDIXTable';")[0u]) +
                ";",
            "CREATE TABLE" + create.substr(12));
  // The row mapping inserts the 30 columns and leaves InstanceID to SQLite.
  EXPECT_EQ(fabric::opl::datasource<detail::GlobalSchemaRW>::table_of<GlobalTable>().insert(),
            "insert into PONDIXTable (ObjectID,Instance,AVBasesDate,TaskState,ModuleName,FileName,"
            "AccessHost,AccessUser,AccessUserId,FileOwner,FileOwnerId,ObjectName,ThreatName,"
            "VerdictType,DangerLevel,DetectCertainty,ProcessResult,SkipReason,ObjectProcessError,"
            "ObjectNotDisinfectedReason,ObjectActionsCompletedReason,QuarantineId,"
            "QuarantineObjectType,Description,Date,TaskId,RuntimeTaskId,TaskType,TaskName,"
            "Severity) values(:ObjectID,:Instance,:AVBasesDate,:TaskState,:ModuleName,:FileName,"
            ":AccessHost,:AccessUser,:AccessUserId,:FileOwner,:FileOwnerId,:ObjectName,"
            ":ThreatName,:VerdictType,:DangerLevel,:DetectCertainty,:ProcessResult,:SkipReason,"
            ":ObjectProcessError,:ObjectNotDisinfectedReason,:ObjectActionsCompletedReason,"
            ":QuarantineId,:QuarantineObjectType,:Description,:Date,:TaskId,:RuntimeTaskId,"
            ":TaskType,:TaskName,:Severity);");
}

TEST(EventTableTest, FilesThatCannotBeOpenedRaiseAndStayAsTheyWere) {
  CommonFiles::testing::TempFolder dir;
  const std::string junk = dir / "junk.db";
  const std::string text(4096, 'x');
  std::ofstream(junk, std::ios::binary) << text;
  EXPECT_THROW(DBStorage db(junk), db_storage::DBStorageException);
  // Preparing the schema must not have touched the file before the open was refused.
  EXPECT_EQ(ReadFile(junk), text);

  // A try block instead of EXPECT_THROW, because the description is checked too; ADD_FAILURE
  // reports an open that unexpectedly succeeds.
  try {
    DBStorage db(dir / "no/such/folder.db");
    ADD_FAILURE() << "opened a file in a missing folder";
  } catch (const db_storage::DBStorageException& e) {
    EXPECT_THAT(e.Description(), HasSubstr("unable to open database"));
  }
}

class DBStorageTest : public ::testing::Test {
 protected:
  static constexpr int kRows = 25;

  void SetUp() override {
    // Even i gives type 3 and odd i type 4, so i = 0 to 24 makes 13 rows of type 3 and 12 of type
    // 4. In a new file the identifiers run from 1 to 25, hence ids_[i] is i + 1.
    for (int i = 0; i < kRows; ++i) ids_.push_back(Insert(i % 2 ? 4 : 3, i));
  }

  // Rows of type 3 and 4 alternate; the record bytes name the row's number.
  long long Insert(int object_id, int n) {
    GlobalTable row;
    row.ObjectID = object_id;
    // Only the low byte of n is kept, so numbers above 255 would no longer be told apart by their
    // records.
    row.Instance = {static_cast<unsigned char>(n), 0xee};
    row.FileName = L"/home/f" + std::to_wstring(n);
    row.InstanceID = 7;  // ignored: SQLite assigns it
    long long id = db_.InsertGlobalTableRow(row);
    EXPECT_EQ(fabric::opl::detail::persistent_accessor::ref_ouid(
                  static_cast<const fabric::opl::persistent<GlobalTable>&>(row)),
              id);
    return id;
  }

  std::vector<Row> Page(const std::wstring& filter, std::size_t offset, std::size_t limit,
                        std::size_t* returned = nullptr) {
    Recorder r;
    std::size_t n = db_.Extract(r, filter, offset, limit);
    EXPECT_EQ(n, r.rows.size()) << "the count returned is the rows delivered";
    if (returned) *returned = n;
    return r.rows;
  }

  // Declaration order matters: path_ is built from dir_ and db_ from path_, and destruction in
  // reverse closes the database before the folder object goes.
  CommonFiles::testing::TempFolder dir_;
  std::string path_ = dir_ / "events.db";
  DBStorage db_{path_};
  std::vector<long long> ids_;
};

TEST_F(DBStorageTest, IdentifiersIncreaseAndAreNeverGivenTwice) {
  for (std::size_t i = 1; i < ids_.size(); ++i) EXPECT_GT(ids_[i], ids_[i - 1]);
  // Removing the newest row is the telling case: without autoincrement SQLite would number the
  // next row one above the largest left, giving 25 again instead of 26.
  EXPECT_EQ(db_.Remove(static_cast<int>(ids_.back())), 1u);
  EXPECT_GT(Insert(3, 99), ids_.back());

  // A second object on the same file sees the rows and creates nothing.
  DBStorage again(path_);
  // One row removed and one added leaves the original 25.
  EXPECT_EQ(again.Count(L""), static_cast<std::size_t>(kRows));
}

TEST_F(DBStorageTest, EveryColumnTravelsThroughTheRowMapping) {
  GlobalTable in;
  int n = 1;
  // Distinct, recognisable values for every column.
  auto fill = [&n](auto& v) {
    using T = std::decay_t<decltype(v)>;
    // Incremented before use, so the first column gets 2 and no two numbered values coincide.
    ++n;
    // The values sit where a careless conversion would lose something: a non-ASCII letter in wide
    // text, a zero byte in the blob, an unsigned value above the signed 64-bit range, and a
    // negative one that does not fit 32 bits.
    if constexpr (std::is_same_v<T, std::wstring>) v = L"w\u00e9" + std::to_wstring(n);
    else if constexpr (std::is_same_v<T, std::string>) v = "n" + std::to_string(n);
    else if constexpr (std::is_same_v<T, std::vector<unsigned char>>) v = {0, 1, 0xff};
    else if constexpr (std::is_same_v<T, unsigned long long>) v = 0x8000000000000000ull + n;
    else if constexpr (std::is_same_v<T, long long>) v = -(1ll << 40) - n;
    else v = -n;
  };
#define HALVGARD_EVENT_FILL(name, type, decl) fill(in.name);
  HALVGARD_EVENT_COLUMNS(HALVGARD_EVENT_FILL)
#undef HALVGARD_EVENT_FILL
  const long long id = db_.InsertGlobalTableRow(in);

  // Read back through the object store and its read-only schema, since Extract delivers only the
  // type, the identifier and the record bytes.
  fabric::opl::datasource<detail::GlobalSchemaRO> ro;
  ro.open(path_, fabric::opl::no_check);
  GlobalTable out;
  auto q = Loom::OPL::CreateQuery<GlobalTable, detail::GlobalSchemaRO>(
      L"(InstanceID == i'" + std::to_wstring(id) + L"')", ro);
  ASSERT_TRUE(q.one(out));
  // InstanceID is not in the macro's column list, so it is compared on its own, with the value the
  // insert returned.
  EXPECT_EQ(out.InstanceID, id);
#define HALVGARD_EVENT_SAME(name, type, decl) EXPECT_EQ(out.name, in.name) << #name;
  HALVGARD_EVENT_COLUMNS(HALVGARD_EVENT_SAME)
#undef HALVGARD_EVENT_SAME
}

TEST_F(DBStorageTest, CountsByFilter) {
  // The third case combines type 4 (odd numbers) with names starting /home/f1, which leaves 1, 11,
  // 13, 15, 17 and 19, so 6. It also shows that blanks around the filter and an ordering suffix do
  // not disturb counting.
  const struct {
    const wchar_t* filter;
    std::size_t count;
  } cases[] = {
      {L"", kRows},
      {L"(ObjectID == i'3')", 13},
      {L"  (ObjectID == i'4' and FileName like s'/home/f1%')  {rowid,d} ", 6},
      {L"(ROWID == i'1')", 1},
      {L"(ObjectID == i'5')", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(db_.Count(c.filter), c.count) << c.filter;
}

TEST_F(DBStorageTest, FiltersThatDoNotParseAreParseErrors) {
  // Column names are matched with case, so instanceid is unknown, whereas the row identifier is
  // accepted elsewhere both as ROWID and as rowid.
  const struct {
    const wchar_t* filter;
    const char* description;
  } cases[] = {
      {L"   ", "Can't parse filter"},
      {L"()", "Can't parse filter"},
      {L"(ObjectID == i'3') and (ObjectID == i'4')", "Can't parse filter"},
      {L"(NoSuchColumn == i'1')", "not found"},
      {L"(instanceid == i'1')", "not found"},
  };
  for (const auto& c : cases) {
    Recorder r;
    // The same text goes through Count, Extract and Remove in turn, so that none of them accepts
    // what the others refuse.
    for (int op = 0; op < 3; ++op) {
      try {
        if (op == 0) db_.Count(c.filter);
        if (op == 1) db_.Extract(r, c.filter, 0, 10);
        if (op == 2) db_.Remove(c.filter);
        ADD_FAILURE() << "accepted: " << c.filter << " op " << op;
      } catch (const db_storage::ParseErrorDBStorageException& e) {
        EXPECT_THAT(e.Description(), HasSubstr(c.description)) << c.filter;
      }
    }
    EXPECT_TRUE(r.rows.empty());
  }
  EXPECT_EQ(db_.Count(L""), static_cast<std::size_t>(kRows)) << "a refused Remove removed rows";
}

TEST_F(DBStorageTest, ExtractDeliversPagesNewestFirstEachRowOnce) {
  std::vector<Row> expected;
  // Walks from newest to oldest and keeps identifiers with the parity of the first row, which is
  // of type 3. This relies on the identifiers being consecutive: 25, 23, down to 1.
  for (auto it = ids_.rbegin(); it != ids_.rend(); ++it)
    if (*it % 2 == ids_[0] % 2) expected.emplace_back(3, static_cast<ID_t>(*it));
  ASSERT_EQ(expected.size(), 13u);

  const std::wstring filter = L"(ObjectID == i'3'){rowid,d}";
  EXPECT_THAT(Page(filter, 0, 100), ElementsAreArray(expected));

  std::vector<Row> paged;
  // Offsets 0, 4, 8 and 12 give pages of 4, 4, 4 and 1 rows; the short page ends the loop. A total
  // divisible by 4 would end on an empty page instead.
  for (std::size_t offset = 0;; offset += 4) {
    std::vector<Row> page = Page(filter, offset, 4);
    paged.insert(paged.end(), page.begin(), page.end());
    if (page.size() < 4) break;
  }
  EXPECT_THAT(paged, ElementsAreArray(expected));

  EXPECT_TRUE(Page(filter, 0, 0).empty());
  // Offset 13 is just past the last of the 13 rows: an empty page, not an error.
  EXPECT_TRUE(Page(filter, 13, 10).empty());
  EXPECT_TRUE(Page(L"(ObjectID == i'5')", 0, 10).empty());

  Recorder r;
  // ids_[4] belongs to row number 4, so its record is 4 followed by 0xee.
  db_.Extract(r, L"(rowid == i'" + std::to_wstring(ids_[4]) + L"')", 0, 1);
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(r.records[0], (BinaryBuffer_t{4, 0xee}));
}

// The event-storage service goes on writing while a page is printed: the
// page is read whole before the sink sees a row, so a write made meanwhile
// neither waits for the sink (in rollback-journal mode a reader's lock keeps
// a writer from committing) nor shows in that page; the next count and page,
// on the same open storage, see it.
TEST_F(DBStorageTest, APageIsTakenWholeBeforeTheSinkSeesARow) {
  struct WritingSink : IObjectNotifier {
    void Receive(ID_t, ID_t instance_id, const BinaryBuffer_t&) override {
      seen.push_back(instance_id);
      // Writes on the first row only, while the rest of the page is still to be delivered.
      if (seen.size() == 1) written = write();
    }
    std::function<long long()> write;
    std::vector<long long> seen;
    long long written = 0;
  };
  // A copy that grows with each pass, because the row written in the first pass is still in the
  // file during the second.
  std::vector<long long> ids = ids_;  // oldest first
  for (const DBStorage::Access access : {DBStorage::Access::ReadWrite, DBStorage::Access::ReadOnly}) {
    SCOPED_TRACE(access == DBStorage::Access::ReadOnly ? "read-only" : "read-write");
    DBStorage reader(path_, access);
    const std::size_t rows = reader.Count(L"");
    WritingSink sink;
    sink.write = [this] {
      GlobalTable row;
      row.ObjectID = 3;
      row.Instance = {1};
      return db_.InsertGlobalTableRow(row);  // the writer's own connection
    };
    ASSERT_EQ(reader.Extract(sink, L"{rowid,d}", 0, 5), 5u);
    // written stays 0 if the sink never wrote, so this also proves that the write took place.
    ASSERT_GT(sink.written, sink.seen.front()) << "the write was made during the page";
    // The first pass expects 25 down to 21; the second, after row 26 was added, 26 down to 22.
    const std::vector<long long> expected(ids.rbegin(), ids.rbegin() + 5);
    EXPECT_EQ(sink.seen, expected) << "the page was read before the write";
    EXPECT_EQ(reader.Count(L""), rows + 1);
    Recorder next;
    ASSERT_EQ(reader.Extract(next, L"{rowid,d}", 0, 1), 1u);
    EXPECT_EQ(next.rows[0], Row(3, static_cast<ID_t>(sink.written)));
    ids.push_back(sink.written);
  }
}

TEST_F(DBStorageTest, ExtractByIdentifierDeliversThatRow) {
  Recorder r;
  EXPECT_EQ(db_.Extract(r, static_cast<int>(ids_[1])), 1u);
  EXPECT_THAT(r.rows, ElementsAreArray({Row(4, static_cast<ID_t>(ids_[1]))}));
  // An identifier that is not there yields 0 without calling the sink, rather than raising.
  EXPECT_EQ(db_.Extract(r, -5), 0u);
  EXPECT_EQ(r.rows.size(), 1u);
}

TEST_F(DBStorageTest, SinkFailureEndsTheExtraction) {
  Recorder r;
  r.throw_after = 2;
  // Ten rows are asked for, but the exception from the second reaches the caller and no third is
  // delivered.
  EXPECT_THROW(db_.Extract(r, L"{rowid,d}", 0, 10), std::runtime_error);
  EXPECT_EQ(r.rows.size(), 2u);
}

// The page hands on three columns of each row, but a row whose other
// columns hold a value of another storage class than their field reads (a
// file written by something else) fails the page as a whole read does.
TEST_F(DBStorageTest, ARowThatDoesNotReadWholeFailsThePage) {
  // SQLite's column types are only preferences: text that does not look like a number stays text
  // in an integer column, and bytes stay bytes in any column. That is how these values get into
  // the file unchanged.
  const struct {
    const char* column;
    const char* value;
    const char* refusal;
  } cases[] = {
      {"TaskId", "'not a number'", "wrong internal type"},  // integer field, text stored
      {"QuarantineId", "x'01'", "wrong internal type"},     // 64-bit field, bytes stored
      {"TaskName", "x'0102'", "wrong internal type"},       // wide text field, bytes stored
      {"AccessHost", "x'41'", "wrong internal type"},       // narrow text field, bytes stored
      // Wider than the field: cut to its low 32 bits it read as 3, a
      // detected threat, and 0.
      {"ObjectID", "4294967299", "column ObjectID holds 4294967299"},
      {"TaskId", "-4294967296", "column TaskId holds -4294967296"},
  };
  const std::wstring newest = L"(rowid == i'" + std::to_wstring(ids_.back()) + L"')";
  // The first row of a page is read whole, the rows after it in one pass
  // over the columns that are only checked: a bad row fails the page either
  // way, after the rows before it were handed on.
  for (const std::size_t before : {std::size_t{0}, std::size_t{1}, std::size_t{4}}) {
    // With 25 rows, before = 0, 1 and 4 pick identifiers 25, 24 and 21, which are the first,
    // second and fifth rows of the page.
    const long long bad = ids_[ids_.size() - 1 - before];
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.column << ", " << before << " rows before");
      dblite::connection<char> raw(path_, dblite::off);
      raw.execute(std::string("update PONDIXTable set ") + c.column + " = " + c.value +
                  " where rowid = " + std::to_string(bad) + ";");
      Recorder r;
      try {
        db_.Extract(r, L"{rowid,d}", 0, 10);
        ADD_FAILURE() << "the page was read";
      } catch (const db_storage::DBStorageException& e) {
        EXPECT_THAT(e.Description(), HasSubstr(c.refusal));
      }
      EXPECT_EQ(r.rows.size(), before) << "the rows before the bad one, newest first";
      // The storage stays usable after a failed page, and a bad row can still be counted, here
      // when it is itself the newest.
      EXPECT_EQ(db_.Count(newest), 1u);
      // Clears the planted value before the next case; otherwise the old one would still fail the
      // page.
      raw.execute(std::string("update PONDIXTable set ") + c.column +
                  " = null where rowid = " + std::to_string(bad) + ";");
      Recorder whole;
      EXPECT_EQ(db_.Extract(whole, L"{rowid,d}", 0, 10), 10u) << "a null reads as empty";
    }
  }
  // Bytes read from any storage class: a record stored as text still travels.
  dblite::connection<char> raw(path_, dblite::off);
  raw.execute("update PONDIXTable set Instance = 'AB' where rowid = " +
              std::to_string(ids_.back()) + ";");
  Recorder r;
  ASSERT_EQ(db_.Extract(r, newest, 0, 1), 1u);
  EXPECT_EQ(r.records[0], (BinaryBuffer_t{'A', 'B'}));
}

// Rows travel with a 32-bit identifier: one the table numbered above it is
// refused, not handed on as another row's (4294967297 cut to 1).
TEST_F(DBStorageTest, AnIdentifierWiderThanRowsCarryIsRefused) {
  dblite::connection<char> raw(path_, dblite::off);
  // InstanceID is the integer primary key and therefore the rowid itself, so the changed row now
  // sorts first under {rowid,d} and the page fails before anything is delivered.
  raw.execute("update PONDIXTable set InstanceID = 4294967297 where rowid = " +
              std::to_string(ids_.back()) + ";");
  Recorder r;
  try {
    db_.Extract(r, L"{rowid,d}", 0, 10);
    ADD_FAILURE() << "the page was read";
  } catch (const db_storage::DBStorageException& e) {
    EXPECT_THAT(e.Description(), HasSubstr("column InstanceID holds 4294967297"));
  }
  EXPECT_TRUE(r.rows.empty());
}

TEST_F(DBStorageTest, RemoveByFilterAndIdentifier) {
  EXPECT_EQ(db_.Remove(12345), 0u);
  // ids_[0] is of type 3, so 12 of the 13 remain for the next filter, and then the 12 rows of type
  // 4 for the empty one.
  EXPECT_EQ(db_.Remove(static_cast<int>(ids_[0])), 1u);
  EXPECT_EQ(db_.Remove(L"(ObjectID == i'3')"), 12u);
  EXPECT_EQ(db_.Count(L""), 12u);
  EXPECT_EQ(db_.Remove(L""), 12u);
  EXPECT_EQ(db_.Remove(L""), 0u);
}

}  // namespace
}  // namespace EventStorage
}  // namespace Vigil

namespace Vigil {
namespace EventStorage {
namespace {

// Reading never writes: a file opened for reading stays byte for byte as it
// was, whether it is empty, a database without the event table, or a log.
TEST(ReadOnlyEventDatabaseTest, ReadingLeavesEveryFileAsItWas) {
  CommonFiles::testing::TempFolder dir;
  const std::string empty = dir / "empty.db", other = dir / "other.db", log = dir / "log.db";
  // A file of zero bytes is a valid, empty database to SQLite, so it opens where the junk file
  // below does not.
  std::ofstream(empty, std::ios::binary).flush();
  { dblite::connection<char>(other, dblite::off).execute("create table t (a int);"); }
  {
    // Scoped so that the log is closed before its bytes are taken for comparison.
    DBStorage db(log);
    GlobalTable row;
    row.ObjectID = 3;
    row.Instance = {1};
    db.InsertGlobalTableRow(row);
  }
  for (const auto& [path, rows] : {std::pair{empty, 0u}, {other, 0u}, {log, 1u}}) {
    const std::string before = ReadFile(path);
    {
      DBStorage db(path, DBStorage::Access::ReadOnly);
      EXPECT_EQ(db.Count(L""), rows) << path;
      Recorder r;
      // An ordering without a condition selects every row, even after a blank, unlike a text of
      // blanks only.
      EXPECT_EQ(db.Extract(r, L" {rowid,d}", 0, 10), rows) << path;
      // Column names are checked even where the file has no event table, so a wrong filter is not
      // mistaken for an empty log.
      EXPECT_THROW(db.Count(L"(NoSuchColumn == i'1')"), db_storage::ParseErrorDBStorageException)
          << path;
      EXPECT_THROW(db.Remove(L""), db_storage::DBStorageException) << path;
      DbInfo info(path, DbInfo::Access::ReadOnly);
      // The row in the log was inserted without a Date, so 0 is expected there as well as for the
      // files without events.
      EXPECT_EQ(info.GetBeginDate(), 0u) << path;
    }
    // Compared after both objects are gone, so that a write made on closing would show too.
    EXPECT_EQ(ReadFile(path), before) << path;
  }

  const std::string junk = dir / "junk.db";
  std::ofstream(junk, std::ios::binary) << std::string(4096, 'x');
  EXPECT_THROW(DBStorage(junk, DBStorage::Access::ReadOnly), db_storage::DBStorageException);
  EXPECT_ANY_THROW(DbInfo(junk, DbInfo::Access::ReadOnly));
}

}  // namespace
}  // namespace EventStorage
}  // namespace Vigil
