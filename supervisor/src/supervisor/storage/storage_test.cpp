/*
 * Exercises the registry against real SQLite files, each test in a temporary folder of its own.
 * Most tests change the file through the storage object and then read it back through the sqlite3
 * command, or damage it with that command and see how the storage object takes it, so a mistake
 * shared by its writing and reading code still shows. Failures are compared by their text, because
 * callers see little else of a CommonFiles::Exception. Where a test needs rows to come from the
 * file, it closes one storage object in an inner scope before the next opens. The last test opens
 * no file and checks only the SQL texts that the schema renders.
 */
#include "supervisor/src/supervisor/storage/storage.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/conv.h"
#include "common_files/exception.h"
#include "common_files/testing/pretty_function.h"
#include "common_files/testing/temp_folder.h"
#include "fabric/dblite/dblite_error.h"
#include "fabric/opl/opl_error.h"
#include "spoor/testing/recording_sink.h"
#include "spoor/trace_manager.h"

namespace Loom {
namespace Supervisor {
namespace {

using CommonFiles::testing::TempFolder;
using Loom::Settings::TaskProcessState;
using Loom::Settings::TaskProcessType;

// What the sqlite3 tool prints for `sql` on the file (list mode, "|"
// between columns); every test checks the file through an outside reader.
std::string Sqlite(const std::string& db, const std::string& sql) {
  // The shell sees the path in single quotes and the SQL in double quotes, so SQL passed here can
  // use single quotes freely but must hold no double quote, dollar sign or backquote. Error output
  // is joined to the normal output: a statement expected to print nothing is thereby also checked
  // to have succeeded.
  std::string command = "sqlite3 '" + db + "' \"" + sql + "\" 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  std::string out;
  char buffer[512];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  // The tool's exit status is dropped; a failed statement shows only through its error text in
  // this string.
  return out;
}

// The description of the CommonFiles::Exception that `f` throws.
template <class F>
std::string Failure(F&& f) {
  // Only CommonFiles::Exception is turned into text. An exception of another type passes through
  // and fails the test, which is why the dblite and opl errors are checked with EXPECT_THROW or a
  // try block instead.
  try {
    f();
  } catch (const CommonFiles::Exception& e) {
    return e.Description();
  }
  // Returned as text so that a missing exception fails the caller's comparison and says why,
  // rather than needing a check of its own.
  return "(no exception)";
}

// The generic failure of an operation: its signature, ": " and the cause.
void ExpectGeneric(const std::string& failure, const std::string& gcc_signature,
                   const std::string& cause, const char* clang_signature = nullptr) {
  // The compilers spell a function's signature differently, so the expected text is chosen at run
  // time. The caller passes the second spelling only where the first cannot serve for both.
  const std::string signature =
      CommonFiles::testing::PrettyFunction(gcc_signature, clang_signature);
  // The prefix is compared exactly, with two characters more for the colon and the space; the
  // cause may stand anywhere after it, since the text around SQLite's words is not fixed here. A
  // failure shorter than the prefix is compared whole and simply differs.
  EXPECT_EQ(failure.substr(0, signature.size() + 2), signature + ": ") << failure;
  EXPECT_NE(failure.find(cause), std::string::npos) << failure;
}

// Follows links, so a link whose target is gone counts as absent, as does a path that cannot be
// reached.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Sorted by name, so that the expected lists do not depend on the order of creation. The indexes
// SQLite makes for the keys are left out by the type filter.
const std::string kTables = "select name from sqlite_master where type='table' order by name;";

class StorageTest : public ::testing::Test {
 protected:
  // Must stay above db, whose initial value is built from it; members are initialized in the order
  // they are declared. The test framework makes a new fixture for each test, so no registry file
  // exists until the test makes one.
  TempFolder dir;
  std::string db = dir / "registry.db";
};

TEST_F(StorageTest, ANewFileHasTheThreeTablesAndOpensInTheSqliteTool) {
  // SQLite keeps each creation text as it ran, its first two words in capitals.
  { Storage storage(db); }
  // The sqlite_autoindex rows follow from declaring the keys "int primary key": only "integer
  // primary key" would make the key the rowid itself, so SQLite keeps a separate unique index for
  // each table. Those indexes have a NULL creation text, which coalesce prints as nothing.
  // Changing a column's order, type or spacing in the schema changes this output.
  EXPECT_EQ(Sqlite(db, "pragma page_size; select type, name, coalesce(sql, '') from sqlite_master;"),
            "4096\n"
            "table|task_process|CREATE TABLE task_process (task_process_id int primary key,"
            "product_id int,task_process_state int,task_process_type int,task_process_path text)\n"
            "index|sqlite_autoindex_task_process_1|\n"
            "table|product_config|CREATE TABLE product_config (product_id int primary key,"
            "bl_path text,bl_params blob,startup_enable int)\n"
            "index|sqlite_autoindex_product_config_1|\n"
            "table|bl_config|CREATE TABLE bl_config (product_id int primary key,"
            "bl_address text,bl_control_address text)\n"
            "index|sqlite_autoindex_bl_config_1|\n");
  // Opened again: nothing is created, the rows stay.
  {
    // Closed before the next open, so the row read at the end has come from the file and not from
    // this object.
    Storage storage(db);
    storage.AddBL(1, L"a", L"b");
  }
  Storage again(db);
  IStorage::BLType bl;
  again.GetBL(1, bl);
  EXPECT_EQ(bl.bl_address, L"a");
}

TEST_F(StorageTest, AFileWithSomeOfTheTablesIsRefusedAndLeftAsItWas) {
  // One table present, then two: both counts between none and all three must be refused. The
  // columns are wrong as well, but the expected error is the one for an incomplete set of tables.
  struct Case {
    const char* create;
    const char* tables;  // after the refused open
  } cases[] = {
      {"create table task_process (x int);", "task_process\n"},
      {"create table bl_config (x int); create table product_config (y int);",
       "bl_config\nproduct_config\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.create);
    TempFolder folder;
    const std::string path = folder / "partial.db";
    ASSERT_EQ(Sqlite(path, c.create), "");
    EXPECT_THROW(Storage storage(path), fabric::dblite::dblite_error);
    EXPECT_EQ(Sqlite(path, kTables), c.tables);
  }
}

// The tables are looked for by their three names, so a foreign table counts for nothing: the file
// holds none of the three and gets all of them, next to the table already there.
TEST_F(StorageTest, UnrelatedTablesStayAndFilesThatAreNoDatabaseAreRefused) {
  ASSERT_EQ(Sqlite(db, "create table other (x int); insert into other values (5);"), "");
  { Storage storage(db); }
  EXPECT_EQ(Sqlite(db, kTables), "bl_config\nother\nproduct_config\ntask_process\n");
  EXPECT_EQ(Sqlite(db, "select x from other;"), "5\n");

  // Opening may create the file but not the folder above it. The system's error text and its
  // number, here 2, are appended to the message, each after a colon.
  EXPECT_EQ(Failure([&] { Storage storage(dir / "missing/registry.db"); }),
            "Cannot open the registry " + dir / "missing/registry.db" +
                ":No such file or directory:2");
}

// A file that is no registry (a typo naming /etc/passwd, a file of another
// program) is refused before anything changes it: its mode and its bytes
// stay as they were. So is a database that holds only some of the tables.
TEST_F(StorageTest, AFileThatIsNoRegistryIsLeftExactlyAsItWas) {
  // The junk file is a full 4096-byte page without a database header, so size alone does not let a
  // file pass. The six bytes of "short" begin like SQLite's header but stop before its 16 bytes
  // are complete. A null refusal marks the case that fails with the wrapper's own error type
  // instead of a text.
  const struct {
    const char* name;
    std::string bytes;  // "" for the partial database
    const char* refusal;
  } cases[] = {
      {"passwd", "root:x:0:0:root:/root:/bin/bash\nbob:x:1000:1000::/home/bob:/bin/sh\n",
       " is not a registry"},
      {"junk.db", std::string(4096, 'x'), " is not a registry"},
      {"short", "SQLite", " is not a registry"},
      {"partial.db", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    if (c.bytes.empty()) {
      ASSERT_EQ(Sqlite(path, "create table task_process (x int);"), "");
    } else {
      // The temporary stream is destroyed at the end of this statement, which flushes and closes
      // the file before its mode is set and its bytes are read.
      std::ofstream(path) << c.bytes;
    }
    // Deliberately not 0600, the mode a successful open sets: if the mode were changed before the
    // content is checked, the comparison below would find 0600 in place of 0644.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // Read after the file is complete and before the storage object sees it. Binary and whole, so
    // that a change of one byte, also in the partial database's header, is noticed.
    std::ifstream before_in(path, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(before_in)), {});
    if (c.refusal) {
      EXPECT_EQ(Failure([&] { Storage storage(path); }), path + c.refusal);
    } else {
      EXPECT_THROW(Storage storage(path), fabric::dblite::dblite_error);
    }
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits, which stat returns in the same field, and keeps the
    // permissions with the set-id and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    std::ifstream after_in(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after_in)), {}), before);
  }
}

// A node that is no regular file is refused without being opened: a FIFO
// or a device named by a typo is never opened for writing (the kernel tells
// of every open of the node to a watch on it).
TEST_F(StorageTest, ANodeThatIsNoRegularFileIsRefusedUnopened) {
  const std::string fifo = dir / "fifo", folder = dir / "folder";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  // The numbers are Linux's EINVAL and EISDIR. The folder is tried with a trailing slash too,
  // since the path is then spelled differently but names the same node and must get the same
  // answer.
  const struct {
    std::string path;
    std::string refusal;
  } cases[] = {
      {fifo, ":Invalid argument:22"},
      {folder, ":Is a directory:21"},
      {folder + "/", ":Is a directory:21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Without the nonblocking flag the read below would wait forever in the very case that is
    // expected, when no event has come.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Set before the storage object is made, as a watch reports only what happens after it is
    // added. It asks for opens alone, so looking at the node with stat leaves no event.
    ASSERT_GE(::inotify_add_watch(watch, c.path.c_str(), IN_OPEN), 0);
    EXPECT_EQ(Failure([&] { Storage storage(c.path); }),
              "Cannot open the registry " + c.path + c.refusal);
    char events[4096];
    // A return of -1 could also mean a broken read; the check of errno that follows tells the
    // empty queue (EAGAIN) from it.
    EXPECT_EQ(::read(watch, events, sizeof events), -1) << "opened";
    EXPECT_EQ(errno, EAGAIN);
    ::close(watch);
  }
}

// The registry says what runs as root: its owner's alone, also when an
// earlier run left it readable by all; a link planted in its place is not
// followed.
TEST_F(StorageTest, TheFileIsPrivateAndNoLinkIsFollowed) {
  // Looks at the node itself and not through a link. When the call fails it returns 07777, a value
  // that equals no mode expected here, so a missing file cannot pass for a private one.
  const auto mode = [](const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 07777u;
  };
  // With the mask cleared, a new file gets exactly the mode its creator asked for. Under a mask
  // such as 077 the result would be 0600 whatever the code requested, and the check would prove
  // nothing.
  const mode_t mask = ::umask(0);
  { Storage storage(db); }
  EXPECT_EQ(mode(db), 0600u);
  // The file now exists with a wider mode, so the mode given at creation no longer matters; the
  // next open has to set it.
  ASSERT_EQ(::chmod(db.c_str(), 0644), 0);
  { Storage storage(db); }
  EXPECT_EQ(mode(db), 0600u);
  ::umask(mask);

  const std::string victim = dir / "victim";
  std::ofstream(victim) << "root's own";
  const std::string link = dir / "linked.db";
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  // Error 40 is ELOOP, which Linux gives for a single link too when the open is told not to follow
  // one. The target's text is read afterwards to show that it was neither emptied nor overwritten.
  EXPECT_EQ(Failure([&] { Storage storage(link); }),
            "Cannot open the registry " + link + ":Too many levels of symbolic links:40");
  std::ifstream in(victim);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "root's own");
}

// Follows the counter through one file: 1 and 2 on a new registry, then 8 and 9 above a stored 7,
// then 10 lost to a failed insert, then 11. The counter lives in the storage object and is seeded
// when that object is made, so deleting rows afterwards does not lower it.
TEST_F(StorageTest, TaskProcessIdsContinueAboveTheLargestStoredAndAreNeverReused) {
  {
    Storage fresh(db);
    EXPECT_EQ(fresh.AddTaskProcess(1, L"/bin/a", TaskProcessType::Task), 1);
    EXPECT_EQ(fresh.AddTaskProcess(1, L"/bin/b", TaskProcessType::Task), 2);
  }
  // The larger id is inserted first, so that taking the last row's id (3) instead of the largest
  // (7) would give 4 below and not 8. The rows must be in place before the storage object is made,
  // because that is when the numbering is seeded.
  ASSERT_EQ(Sqlite(db, "delete from task_process;"
                       "insert into task_process values (7, 1, 3, 1, 'x');"
                       "insert into task_process values (3, 1, 3, 1, 'y');"),
            "");
  Storage storage(db);
  storage.RemoveTaskProcesses();
  EXPECT_EQ(Sqlite(db, "select count(*) from task_process;"), "0\n");
  EXPECT_EQ(storage.AddTaskProcess(2, L"/bin/c", TaskProcessType::Task), 8);
  storage.RemoveTaskProcess(8);
  EXPECT_EQ(storage.AddTaskProcess(2, L"/bin/c", TaskProcessType::Task), 9);

  // Someone else took id 10: the insert fails, rolls back, and 10 is gone.
  ASSERT_EQ(Sqlite(db, "insert into task_process values (10, 5, 1, 1, 'other');"), "");
  ExpectGeneric(Failure([&] { storage.AddTaskProcess(2, L"/bin/d", TaskProcessType::Task); }),
                "virtual Loom::Supervisor::TaskProcessID Loom::Supervisor::Storage::AddTaskProcess("
                "Loom::Supervisor::ProductID, const Loom::Supervisor::PathType&, "
                "Loom::Settings::TaskProcessType::Type)",
                "UNIQUE constraint failed: task_process.task_process_id");
  // Row 8 was removed and the failed insert left nothing of "/bin/d", while the row written from
  // outside under id 10 is untouched.
  EXPECT_EQ(Sqlite(db, "select task_process_id, task_process_path from task_process "
                       "order by task_process_id;"),
            "9|/bin/c\n10|other\n");
  // The number 10 was used up by the failed attempt. Were it handed out again, each further call
  // would meet the same outside row and fail in the same way.
  EXPECT_EQ(storage.AddTaskProcess(2, L"/bin/d", TaskProcessType::Task), 11);
}

TEST_F(StorageTest, TaskProcessRowsRoundTripAndOnlyTheStateChanges) {
  Storage storage(db);
  // A character above U+FFFF travels as a surrogate pair and comes back whole.
  const std::wstring path = L"/opt/\U0001F600/task";
  const TaskProcessID id = storage.AddTaskProcess(42, path, TaskProcessType::BusinessLogic);
  IStorage::TaskProcessType row;
  storage.GetTaskProcess(id, row);
  EXPECT_EQ(row.task_process_id, id);
  EXPECT_EQ(row.product_id, 42);
  EXPECT_EQ(row.type, TaskProcessType::BusinessLogic);
  EXPECT_EQ(row.state, TaskProcessState::Starting);
  EXPECT_EQ(row.path, path);
  // F09F9880 is the four-byte UTF-8 form of U+1F600. Encoding the two surrogates one by one would
  // give the six bytes EDA0BDEDB880, which other SQLite readers would not take as that character.
  EXPECT_EQ(Sqlite(db, "select hex(task_process_path) from task_process;"),
            "2F6F70742FF09F98802F7461736B\n");

  // The printed line below is the rowid 1, then the columns in table order: id 1, product 42,
  // state 3 (Started), type 2 (BusinessLogic), path. State stands before type in the table, though
  // the storage unit declares them the other way round, so swapped columns would show here.
  storage.UpdateTaskProcessState(id, TaskProcessState::Started);
  EXPECT_EQ(Sqlite(db, "select rowid, * from task_process;"), "1|1|42|3|2|/opt/\xF0\x9F\x98\x80/task\n");
}

TEST_F(StorageTest, MissingTaskProcessesGiveTheirErrors) {
  Storage storage(db);
  storage.AddTaskProcess(1, L"/bin/a", TaskProcessType::Task);
  IStorage::TaskProcessType row;
  // A marker: a lookup that finds nothing must leave the caller's row alone, and 77 would be
  // overwritten by any reset or partial fill.
  row.product_id = 77;
  // Not found has its own forms, without the colon and cause of the generic failure: the read and
  // the state update give their bare signature, the removal a fixed text. Each is compared whole,
  // so changing one of these messages breaks this test.
  EXPECT_EQ(Failure([&] { storage.GetTaskProcess(5, row); }),
            CommonFiles::testing::PrettyFunction(
                "virtual void Loom::Supervisor::Storage::GetTaskProcess(Loom::Supervisor::"
                "TaskProcessID, Loom::Supervisor::IStorage::TaskProcessType&)"));
  EXPECT_EQ(row.product_id, 77);
  EXPECT_EQ(Failure([&] { storage.UpdateTaskProcessState(5, TaskProcessState::Stopped); }),
            "virtual void Loom::Supervisor::Storage::UpdateTaskProcessState(Loom::Supervisor::"
            "TaskProcessID, Loom::Settings::TaskProcessState::Type)");
  EXPECT_EQ(Failure([&] { storage.RemoveTaskProcess(5); }),
            "delete_task failed, object not found");
  // The one stored row still has state 4, Starting: the update aimed at id 5 changed no other row.
  EXPECT_EQ(Sqlite(db, "select task_process_id, task_process_state from task_process;"), "1|4\n");
}

TEST_F(StorageTest, TaskProcessListsAreReplacedAndClearedOnFailure) {
  Storage storage(db);
  storage.AddTaskProcess(1, L"/bin/a", TaskProcessType::Task);
  storage.AddTaskProcess(2, L"/bin/b", TaskProcessType::Task);
  storage.AddTaskProcess(1, L"/bin/c", TaskProcessType::Task);

  // Starts with five default rows, so a call that appends instead of replacing would return seven.
  std::vector<IStorage::TaskProcessType> list(5);
  storage.GetTaskProcesses(1, list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].path, L"/bin/a");
  EXPECT_EQ(list[1].path, L"/bin/c");
  storage.GetTaskProcesses(list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].path, L"/bin/b");
  // A product without task processes is no error; it gives an empty list, and the rows of the
  // previous call are gone.
  storage.GetTaskProcesses(9, list);
  EXPECT_TRUE(list.empty());

  // A table that is gone cannot be read: the generic failure, an empty list.
  ASSERT_EQ(Sqlite(db, "drop table task_process;"), "");
  // Filled again because the previous call left the list empty, and an empty list after the
  // failure would then show nothing.
  list.resize(4);
  ExpectGeneric(Failure([&] { storage.GetTaskProcesses(list); }),
                "virtual void Loom::Supervisor::Storage::GetTaskProcesses(std::vector<Loom::"
                "Supervisor::IStorage::TaskProcessType>&)",
                "no such table: task_process",
                "virtual void Loom::Supervisor::Storage::GetTaskProcesses(std::vector<"
                "TaskProcessType> &)");
  EXPECT_TRUE(list.empty());
}

// Builds a product whose path follows from its id, for example "/opt/product/bl-7" for 7, so that
// rows mixed up between products can be told apart by path.
IStorage::ProductType Product(ProductID id, std::vector<std::wstring> cmd_line,
                              std::vector<std::wstring> env, bool autostart) {
  IStorage::ProductType p;
  p.product_id = id;
  p.bl_path = L"/opt/product/bl-" + std::to_wstring(id);
  p.cmd_line = std::move(cmd_line);
  p.env = std::move(env);
  p.startup_enable = autostart;
  return p;
}

TEST_F(StorageTest, ProductsRoundTripInRowOrder) {
  Storage storage(db);
  // The ids are out of numeric order on purpose. GetProducts returns 1415, 7, 300, the order of
  // insertion; a list sorted by key would begin with 7.
  storage.CreateProduct(Product(1415, {L"-x", L"\U00010348"}, {}, true));
  storage.CreateProduct(Product(7, {}, {}, false));
  storage.CreateProduct(Product(300, {L"a"}, {L"A=1", L"B=2"}, false));

  IStorage::ProductType got;
  storage.GetProduct(1415, got);
  EXPECT_EQ(got.bl_path, L"/opt/product/bl-1415");
  EXPECT_EQ(got.cmd_line, (std::vector<std::wstring>{L"-x", L"\U00010348"}));
  EXPECT_TRUE(got.env.empty());
  EXPECT_TRUE(got.startup_enable);

  // bl_params: count 2, tag 1 and tag 2 each an array (13) of wide strings.
  EXPECT_EQ(Sqlite(db, "select startup_enable, hex(bl_params) from product_config where product_id=7;"),
            "0|0000000000000002"
            "000000010000000D0000000000000000"
            "000000020000000D0000000000000000\n");

  // One default row is in the list beforehand; three rows afterwards, and not four, show that it
  // was replaced.
  std::vector<IStorage::ProductType> all(1);
  storage.GetProducts(all);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].product_id, 1415);
  EXPECT_EQ(all[1].product_id, 7);
  EXPECT_EQ(all[2].product_id, 300);
  EXPECT_EQ(all[2].env, (std::vector<std::wstring>{L"A=1", L"B=2"}));

  IStorage::ProductType changed = Product(7, {L"new"}, {}, true);
  storage.SetProduct(changed);
  // The row still holds the two arguments of product 1415 from the earlier read, so getting
  // exactly one argument back shows that a stored list replaces what was there.
  storage.GetProduct(7, got);
  EXPECT_EQ(got.cmd_line, std::vector<std::wstring>{L"new"});
  EXPECT_TRUE(got.startup_enable);

  storage.DeleteProduct(300);
  storage.GetProducts(all);
  EXPECT_EQ(all.size(), 2u);
}

TEST_F(StorageTest, ProductErrorsLeaveTheFileAsItWas) {
  Storage storage(db);
  storage.CreateProduct(Product(1, {L"keep"}, {}, true));
  // The blob is taken as hex so that the whole row can be compared as text. The same query runs
  // again after the four failing calls and must print the same line, rowid included.
  const std::string before = Sqlite(db, "select rowid, product_id, bl_path, hex(bl_params), "
                                        "startup_enable from product_config;");

  const std::string create =
      "virtual void Loom::Supervisor::Storage::CreateProduct(const Loom::Supervisor::IStorage::"
      "ProductType&)";
  ExpectGeneric(Failure([&] { storage.CreateProduct(Product(1, {L"other"}, {}, false)); }), create,
                "UNIQUE constraint failed: product_config.product_id");
  EXPECT_EQ(Failure([&] { storage.SetProduct(Product(2, {}, {}, false)); }),
            CommonFiles::testing::PrettyFunction(
                "virtual void Loom::Supervisor::Storage::SetProduct(const "
                "Loom::Supervisor::IStorage::ProductType&)"));
  // Here the signature and the text follow each other directly, with no colon between them, unlike
  // the generic failure; GetProduct below gives its text without any signature.
  EXPECT_EQ(Failure([&] { storage.DeleteProduct(2); }),
            "virtual void Loom::Supervisor::Storage::DeleteProduct(Loom::Supervisor::ProductID)"
            "delete_product failed, object not found");
  IStorage::ProductType got;
  EXPECT_EQ(Failure([&] { storage.GetProduct(2, got); }), "read_product failed, object not found");
  EXPECT_EQ(Sqlite(db, "select rowid, product_id, bl_path, hex(bl_params), startup_enable "
                       "from product_config;"),
            before);

  // A bl_params value that is no container fails the single read.
  ASSERT_EQ(Sqlite(db, "update product_config set bl_params=x'0102';"), "");
  ExpectGeneric(Failure([&] { storage.GetProduct(1, got); }),
                "virtual void Loom::Supervisor::Storage::GetProduct(Loom::Supervisor::ProductID, "
                "Loom::Supervisor::IStorage::ProductType&)",
                "product_id=1: bl_params: not a serialized container");
}

// A registry whose rows were damaged (a disk fault, another version): the
// damaged row is traced and left out of the lists, its single read fails with
// the cause, and the registry opens and loads every other row. Each case
// damages the middle one of three rows of its table.
// A table without one of its columns would read that value as 0 or empty
// in every row (a product never started, every task process of product 0):
// the file is refused, naming the table and the column, and left as it was.
TEST_F(StorageTest, AFileWhoseTableLacksAColumnIsRefusedAndLeftAsItWas) {
  // The first case rebuilds product_config without startup_enable and copies its row over, so the
  // file still holds a product that could be misread. The renamed columns leave the number of
  // columns unchanged, so the check has to go by name. A null message marks a change that must not
  // lead to a refusal.
  const struct {
    const char* change;
    const char* message;
  } cases[] = {
      {"create table product_config2 (product_id int primary key, bl_path text, bl_params blob);"
       "insert into product_config2 select product_id, bl_path, bl_params from product_config;"
       "drop table product_config; alter table product_config2 rename to product_config;",
       "table product_config has no column startup_enable"},
      {"alter table bl_config rename column bl_control_address to control;",
       "table bl_config has no column bl_control_address"},
      {"alter table task_process rename column task_process_id to id;",
       "table task_process has no column task_process_id"},
      // Columns are found ignoring ASCII case, as reading finds them.
      {"alter table bl_config rename column bl_address to BL_ADDRESS;", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    TempFolder folder;
    const std::string path = folder / "registry.db";
    {
      Storage storage(path);
      storage.CreateProduct(Product(7, {L"-a"}, {}, true));
    }
    ASSERT_EQ(Sqlite(path, c.change), "");
    // A dump is the schema and the rows as SQL text, so this compares what the file holds and not
    // its bytes.
    const std::string before = Sqlite(path, ".dump");
    // The accepted case goes on to read a product, which shows that the file is usable after the
    // check, then skips the part on refusals.
    if (c.message == nullptr) {
      Storage storage(path);
      IStorage::ProductType product;
      storage.GetProduct(7, product);
      EXPECT_TRUE(product.startup_enable);
      continue;
    }
    // A try block, because the message matters here as well as the type. ADD_FAILURE is reached
    // only when the constructor returns, that is, when the file was accepted.
    try {
      Storage storage(path);
      ADD_FAILURE() << "opened";
    } catch (const fabric::opl::opl_runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(Sqlite(path, ".dump"), before);
  }
}

// One way to spoil a row: the table whose list must lose it, the statement that does it, and a
// part of the error text expected both in the trace and from the single read. The statement has to
// hit product 2 only, since the test expects rows 1 and 3 to survive.
struct Damage {
  const char* table;
  const char* sql;
  const char* cause;
  bool key_intact;  // the single read still finds the row, and fails on it
};

class DamagedRegistryTest : public StorageTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedRegistryTest, TheDamagedRowIsLeftOutAndTheOthersLoad) {
  {
    Storage storage(db);
    // On a new file the task process ids run 1, 2, 3 as well, so product 2 has task process 2. The
    // single read below relies on this when it asks for task process 2.
    for (ProductID id : {1, 2, 3}) {
      storage.AddTaskProcess(id, L"/bin/t" + std::to_wstring(id), TaskProcessType::Task);
      storage.CreateProduct(Product(id, {L"-a"}, {L"A=1"}, true));
      storage.AddBL(id, L"/run/bl" + std::to_wstring(id), L"/run/blc" + std::to_wstring(id));
    }
  }
  ASSERT_EQ(Sqlite(db, GetParam().sql), "");

  // The recorder is in place before the file is opened, so Error lines traced during the open are
  // kept too.
  auto log = std::make_shared<spoor::testing::RecordLog>();
  spoor::testing::RecordTraceInto(log, spoor::TraceLevel::Error);
  Storage storage(db);
  const std::string table = GetParam().table;

  std::vector<IStorage::TaskProcessType> tasks;
  storage.GetTaskProcesses(tasks);
  std::vector<IStorage::ProductType> products;
  storage.GetProducts(products);
  std::vector<IStorage::BLType> bls;
  storage.GetBLs(bls);
  // Task processes are compared by product id and not by their own key, because one of the cases
  // damages that key.
  std::vector<long long> task_keys, product_keys, bl_keys;
  for (const auto& row : tasks) task_keys.push_back(row.product_id);
  for (const auto& row : products) product_keys.push_back(row.product_id);
  for (const auto& row : bls) bl_keys.push_back(row.product_id);
  const std::vector<long long> all{1, 2, 3}, rest{1, 3};
  EXPECT_EQ(task_keys, table == "task_process" ? rest : all);
  EXPECT_EQ(product_keys, table == "product_config" ? rest : all);
  EXPECT_EQ(bl_keys, table == "bl_config" ? rest : all);
  // Row 3 is the last one in every case, whether or not row 2 was left out, so this shows that the
  // row after the damage is decoded in full.
  EXPECT_EQ(products.back().cmd_line, std::vector<std::wstring>{L"-a"});

  std::vector<std::string> left_out;
  for (const std::string& line : log->Lines())
    if (line.find(" left out: ") != std::string::npos) left_out.push_back(line);
  // Each list was read once, so one damaged row must give exactly one line. The single read comes
  // later, after the lines have been gathered.
  ASSERT_EQ(left_out.size(), 1u) << ::testing::PrintToString(log->Lines());
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The 4 is the Error level; the row is named by its number and table, which works also
  // when its key cannot be read.
  EXPECT_EQ(left_out[0].rfind("t/storage:storage:4:row 2 of " + table + " left out: ", 0), 0u)
      << left_out[0];
  EXPECT_NE(left_out[0].find(GetParam().cause), std::string::npos) << left_out[0];

  // With the key changed to 2.5, a lookup of 2 finds no row and would report "not found" instead
  // of the cause, so that case is checked through the list only.
  if (GetParam().key_intact) {
    std::string failure;
    if (table == "task_process") {
      IStorage::TaskProcessType row;
      failure = Failure([&] { storage.GetTaskProcess(2, row); });
    } else if (table == "product_config") {
      IStorage::ProductType row;
      failure = Failure([&] { storage.GetProduct(2, row); });
    } else {
      IStorage::BLType row;
      failure = Failure([&] { storage.GetBL(2, row); });
    }
    EXPECT_NE(failure.find(GetParam().cause), std::string::npos) << failure;
  }
  // The numbering goes on above every id the file holds, damaged rows' too.
  EXPECT_EQ(storage.AddTaskProcess(9, L"/bin/next", TaskProcessType::Task), 4);
}

// SQLite lets a column hold a value of another type when it cannot convert it: 'bad' stays text in
// an int column, 2.5 stays a real and a blob stays a blob, and this is how the "wrong internal
// type" cases arise. The wide numbers are 2^32 + 3 and 2^32, whose low 32 bits would pass as valid
// values.
INSTANTIATE_TEST_SUITE_P(
    Storage, DamagedRegistryTest,
    ::testing::Values(
        Damage{"task_process", "update task_process set task_process_state=9 where product_id=2;",
               "task_process_id=2: task_process_state 9 is no TaskProcessState", true},
        Damage{"task_process", "update task_process set task_process_type=0 where product_id=2;",
               "task_process_id=2: task_process_type 0 is no TaskProcessType", true},
        // Cut to 32 bits it would be 3, Started.
        Damage{"task_process",
               "update task_process set task_process_state=4294967299 where product_id=2;",
               "task_process_state 4294967299 is no TaskProcessState", true},
        Damage{"task_process",
               "update task_process set task_process_state='bad' where product_id=2;",
               "wrong internal type", true},
        Damage{"task_process",
               "update task_process set task_process_path=x'00ff' where product_id=2;",
               "wrong internal type", true},
        Damage{"task_process", "update task_process set task_process_id=2.5 where product_id=2;",
               "wrong internal type", false},
        Damage{"product_config", "update product_config set bl_params=x'0102' where product_id=2;",
               "product_id=2: bl_params: not a serialized container", true},
        // The container's count says two entries, and the bytes end after one.
        Damage{"product_config",
               "update product_config set bl_params=substr(bl_params, 1, 20) where product_id=2;",
               "product_id=2: bl_params: ", true},
        Damage{"product_config",
               "update product_config set startup_enable='yes' where product_id=2;",
               "wrong internal type", true},
        // Cut to 32 bits it would be 0, off; a flag is stored as 0 or 1.
        Damage{"product_config",
               "update product_config set startup_enable=4294967296 where product_id=2;",
               "integer out of range: column startup_enable holds 4294967296, not a flag", true},
        Damage{"product_config",
               "update product_config set startup_enable=2 where product_id=2;",
               "column startup_enable holds 2, not a flag", true},
        // A text column turns a number into its text, but keeps a blob.
        Damage{"bl_config", "update bl_config set bl_address=x'2f72756e' where product_id=2;",
               "wrong internal type", true}),
    [](const ::testing::TestParamInfo<Damage>& info) {
      // Gives names such as "task_process_0". The index is needed because several cases share a
      // table and test names must be unique; the names may hold only letters, digits and
      // underscores.
      return std::string(info.param.table) + "_" + std::to_string(info.index);
    });

TEST_F(StorageTest, EmptyParametersAreNullAndLeaveTheListsAsTheyWere) {
  { Storage storage(db); }
  {
    // A row written by the object store itself with no BL parameters.
    fabric::opl::datasource<Storage::StorageSchema> ds;
    ds.open(db, fabric::opl::create_if_missing);
    // Filled by hand, since building the unit from a ProductType would pack two empty lists into a
    // container that is not empty, as the 40 bytes stored for product 7 above show. Only an empty
    // byte string, as left here, is stored as NULL. The empty path becomes empty text, not NULL.
    Storage::ProductRegistrationStorageUnit unit;
    unit.product_id = 5;
    fabric::opl::insert(ds, &unit);
  }
  EXPECT_EQ(Sqlite(db, "select typeof(bl_params), typeof(bl_path), startup_enable from product_config;"),
            "null|text|0\n");
  // Sets the flag to 1 because false is what a new row holds already; a read that skipped the
  // column could not be told from a correct one.
  ASSERT_EQ(Sqlite(db, "update product_config set startup_enable=1;"), "");

  Storage storage(db);
  IStorage::ProductType got;
  // NULL parameters mean that there is nothing to decode, so both lists keep what the caller put
  // in. A caller that wants them empty for such a product has to pass a fresh row.
  got.cmd_line = {L"left"};
  got.env = {L"alone"};
  storage.GetProduct(5, got);
  EXPECT_EQ(got.cmd_line, std::vector<std::wstring>{L"left"});
  EXPECT_EQ(got.env, std::vector<std::wstring>{L"alone"});
  EXPECT_TRUE(got.startup_enable);
  EXPECT_TRUE(got.bl_path.empty());
}

TEST_F(StorageTest, BusinessLogicRowsAndTheirSocketFiles) {
  Storage storage(
      db, std::make_shared<const CommonFiles::Folder>(CommonFiles::Folder::Open(dir.path())));
  const std::string address = dir / "bl.sock", control = dir / "bl_control.sock";
  // Ordinary files serve as the sockets, as unlinking a name works the same for both.
  std::ofstream(address) << "";
  std::ofstream(control) << "";
  // Widens byte by byte, which is correct only while the temporary path is plain ASCII.
  const std::wstring waddress(address.begin(), address.end()),
      wcontrol(control.begin(), control.end());
  storage.AddBL(1415, waddress, wcontrol);
  storage.AddBL(2, L"/nonexistent/a", L"/nonexistent/b");
  ExpectGeneric(Failure([&] { storage.AddBL(2, L"x", L"y"); }),
                "virtual void Loom::Supervisor::Storage::AddBL(Loom::Supervisor::ProductID, const "
                "Loom::Supervisor::PathType&, const Loom::Supervisor::PathType&)",
                "UNIQUE constraint failed: bl_config.product_id");

  IStorage::BLType bl;
  storage.GetBL(1415, bl);
  EXPECT_EQ(bl.bl_address, waddress);
  EXPECT_EQ(bl.bl_control_address, wcontrol);
  std::vector<IStorage::BLType> all;
  storage.GetBLs(all);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].bl_address, L"/nonexistent/a");

  // Removal has to read the row first to learn the two addresses, so a missing row is reported
  // with GetBL's text.
  EXPECT_EQ(Failure([&] { storage.RemoveBL(9); }), "GetBL failed, object not found");
  storage.RemoveBL(2);  // its files are gone already: no error
  storage.RemoveBLs();  // leaves the files in place
  EXPECT_TRUE(Exists(address));
  EXPECT_EQ(Sqlite(db, "select count(*) from bl_config;"), "0\n");

  // The same product id can be added again because RemoveBLs deleted its row; a row left behind
  // would make this fail on the unique key. The two files are still there, so the next call is the
  // one that removes them.
  storage.AddBL(1415, waddress, wcontrol);
  storage.RemoveBL(1415);
  EXPECT_FALSE(Exists(address));
  EXPECT_FALSE(Exists(control));
  EXPECT_EQ(Failure([&] { storage.GetBL(1415, bl); }), "GetBL failed, object not found");
}

// The socket files are unlinked by name in the sockets folder opened when
// the registry was made: a file anywhere else, a folder swapped for a link
// since, or a registry opened without the folder (the control tool's) has
// nothing removed.
TEST_F(StorageTest, SocketFilesGoOnlyInTheOpenedSocketsFolder) {
  const std::string run = dir / "run", moved = dir / "run.moved", victim = dir / "victim";
  ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(victim.c_str(), 0700), 0);
  const std::wstring wrun(run.begin(), run.end()), wvictim(victim.begin(), victim.end());
  auto plant = [](const std::string& path) { std::ofstream(path) << "root's"; };
  // The second case also tries an address that starts in the sockets folder and leaves it through
  // "..". In the third, the folder is renamed and a link to the victim folder takes its place
  // between AddBL and RemoveBL, so the stored path leads to the victim's file while the opened
  // descriptor still refers to the renamed folder.
  const struct {
    const char* what;
    bool with_folder, swap;
    std::wstring bl, control;         // the row's addresses
    std::string kept_at, removed_at;  // a file that must stay, one that must go
  } cases[] = {
      {"in the folder", true, false, wrun + L"/bl1", wrun + L"/bl_control1", "", run + "/bl1"},
      {"elsewhere", true, false, wvictim + L"/bl2", wrun + L"/../victim/bl_control2",
       victim + "/bl2", ""},
      {"swapped for a link", true, true, wrun + L"/bl3", wrun + L"/bl_control3", victim + "/bl3",
       moved + "/bl3"},
      {"no folder given", false, false, wrun + L"/bl4", wrun + L"/bl_control4", run + "/bl4", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      Storage storage(db, c.with_folder ? std::make_shared<const CommonFiles::Folder>(
                                              CommonFiles::Folder::Open(run))
                                        : nullptr);
      // Each round uses product 7 again, which works only if RemoveBL deleted the row in the round
      // before, also when it unlinked no file.
      storage.AddBL(7, c.bl, c.control);
      // Made before the swap, so in the third case this file moves along with the folder and is
      // then found under run.moved.
      plant(CommonFiles::conv::ConvertWString()(c.bl));
      if (c.swap) {
        ASSERT_EQ(::rename(run.c_str(), moved.c_str()), 0);
        ASSERT_EQ(::symlink(victim.c_str(), run.c_str()), 0);
        // A file of the same name behind the link: unlinking by the stored path would remove this
        // one and leave the real one.
        plant(c.kept_at);
      }
      storage.RemoveBL(7);
      // Puts the folder back under its own name, since the next case opens it there.
      if (c.swap) {
        ASSERT_EQ(::unlink(run.c_str()), 0);
        ASSERT_EQ(::rename(moved.c_str(), run.c_str()), 0);
      }
    }
    if (!c.kept_at.empty()) {
      EXPECT_TRUE(Exists(c.kept_at));
    }
    if (!c.removed_at.empty()) {
      // After the swap is undone the file's path has changed again: "run.moved/bl3" has to be
      // looked for as "run/bl3". Checking the old path would find nothing and pass even if the
      // file had been kept.
      const std::string removed =
          c.swap ? run + c.removed_at.substr(moved.size()) : c.removed_at;
      EXPECT_FALSE(Exists(removed));
    }
  }
}

TEST_F(StorageTest, ThreadsGetDistinctIdsAndEveryRowIsWritten) {
  Storage storage(db);
  constexpr int kThreads = 4, kEach = 10;
  // Sized in full before a thread starts, and each thread appends only to its own inner vector, so
  // the test needs no lock and the only shared object is the storage.
  std::vector<std::vector<TaskProcessID>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        ids[t].push_back(storage.AddTaskProcess(t, L"/bin/t", TaskProcessType::Task));
    });
  for (std::thread& t : threads) t.join();
  // One slot more than there are ids, 41 for 40, so that an id serves directly as the index; slot
  // 0 stays unused.
  std::vector<bool> seen(kThreads * kEach + 1, false);
  for (const auto& list : ids)
    for (TaskProcessID id : list) {
      // An assertion and not an expectation, because an id outside 1 to 40 would index past the
      // end on the next lines.
      ASSERT_TRUE(id >= 1 && id <= kThreads * kEach) << id;
      EXPECT_FALSE(seen[id]) << id;
      seen[id] = true;
    }
  // Forty distinct ids with 40 as the largest leave no gap: no insert failed and no number was
  // skipped.
  EXPECT_EQ(Sqlite(db, "select count(distinct task_process_id), max(task_process_id) "
                       "from task_process;"),
            "40|40\n");
}

TEST_F(StorageTest, TracesTheEntryAndTheCauseOfAGenericFailure) {
  auto log = std::make_shared<spoor::testing::RecordLog>();
  // Debug lets the entry traces through as well as the error. The exact count of three lines below
  // also means that opening the registry and a successful insert trace nothing beyond the entry
  // line.
  spoor::testing::RecordTraceInto(log, spoor::TraceLevel::Debug);
  Storage storage(db);
  storage.CreateProduct(Product(3, {}, {}, true));
  EXPECT_THROW(storage.CreateProduct(Product(3, {}, {}, true)), CommonFiles::Exception);
  const std::string signature = CommonFiles::testing::PrettyFunction(
      "virtual void Loom::Supervisor::Storage::CreateProduct(const Loom::Supervisor::IStorage::"
      "ProductType&)");
  const std::vector<std::string> lines = log->Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "t/storage:storage:1:" + signature +
                          " product.product_id=3 bl_path=/opt/product/bl-3 startup enable=1");
  // Both calls describe the same product, and the entry is traced before the insert is tried, so
  // the failing call leaves the same line as the one that worked.
  EXPECT_EQ(lines[1], lines[0]);
  // SQLite's own words, then the product.
  EXPECT_EQ(lines[2].rfind("t/storage:storage:4:", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find("UNIQUE constraint failed: product_config.product_id"),
            std::string::npos)
      << lines[2];
  // 21 is the length of " product.product_id=3". Comparing the tail checks that the product is
  // named last, after SQLite's text.
  EXPECT_EQ(lines[2].substr(lines[2].size() - 21), " product.product_id=3");
}

TEST(StorageSchemaTest, TheRenderedTexts) {
  const auto& schema = fabric::opl::schema<Storage::StorageSchema>::get();
  // The query gives 1 only when all three tables are there and 0 otherwise, so its result alone
  // does not tell an empty file from a partial one.
  EXPECT_EQ(schema.exists(),
            "select count(*)==3 as cnt from sqlite_master where type='table' and tbl_name in "
            "('task_process','product_config','bl_config');");
  EXPECT_EQ(schema.create_index(), "");
  // In the update texts the key is both set and matched through the same parameter, so an update
  // rewrites the row with that key and cannot move a row to another key.
  struct Row {
    const char* table;
    const char* insert;
    const char* update;
    const char* remove;
  } rows[] = {
      {"task_process",
       "insert into task_process (task_process_id,product_id,task_process_state,task_process_type,"
       "task_process_path) values(:task_process_id,:product_id,:task_process_state,"
       ":task_process_type,:task_process_path);",
       "update task_process set task_process_id=:task_process_id,product_id=:product_id,"
       "task_process_state=:task_process_state,task_process_type=:task_process_type,"
       "task_process_path=:task_process_path where task_process_id=:task_process_id;",
       "delete from task_process where task_process_id=:task_process_id;"},
      {"product_config",
       "insert into product_config (product_id,bl_path,bl_params,startup_enable) "
       "values(:product_id,:bl_path,:bl_params,:startup_enable);",
       "update product_config set product_id=:product_id,bl_path=:bl_path,bl_params=:bl_params,"
       "startup_enable=:startup_enable where product_id=:product_id;",
       "delete from product_config where product_id=:product_id;"},
      {"bl_config",
       "insert into bl_config (product_id,bl_address,bl_control_address) "
       "values(:product_id,:bl_address,:bl_control_address);",
       "update bl_config set product_id=:product_id,bl_address=:bl_address,"
       "bl_control_address=:bl_control_address where product_id=:product_id;",
       "delete from bl_config where product_id=:product_id;"},
  };
  // Must hold before the loop indexes three tables. The loop compares by position, so it also
  // fixes the order in which the tables are registered.
  ASSERT_EQ(schema.tables().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const fabric::opl::table_base& t = *schema.tables()[i];
    SCOPED_TRACE(rows[i].table);
    EXPECT_STREQ(t.name(), rows[i].table);
    EXPECT_EQ(t.insert(), rows[i].insert);
    EXPECT_EQ(t.update(), rows[i].update);
    EXPECT_EQ(t.remove(), rows[i].remove);
    EXPECT_EQ(t.create_index(), "");
  }
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
