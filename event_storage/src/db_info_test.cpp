/*
 * Checks the stored dates from two sides: through DbInfo, which answers from memory, and through a
 * separate SQLite connection, which shows what the file really holds. The difference between the
 * two matters most where writes are made to fail. Each test works on a database in its own
 * temporary folder.
 */
#include "event_storage/src/db_info.h"

#include <string>

#include <gtest/gtest.h>

#include "common_files/testing/temp_folder.h"
#include "event_storage/src/db_storage.h"
#include "fabric/dblite/dblite.h"

namespace Vigil {
namespace EventStorage {
namespace {

namespace dblite = fabric::dblite;

// Returns the first column of the first row, so the statement must yield at least one row.
long long Scalar(const std::string& path, const std::string& sql) {
  dblite::connection<char> db(path, dblite::off);
  return dblite::value_cast<long long>(db.execute(sql)[0u]);
}

class DbInfoTest : public ::testing::Test {
 protected:
  CommonFiles::testing::TempFolder dir_;
  // Built from dir_, which therefore has to be declared first.
  std::string path_ = dir_ / "events.db";
};

// The event storage creates its table and is closed before DbInfo opens the same file; the 4 is
// that table plus the three date tables.
TEST_F(DbInfoTest, NewFileHasThreeEmptyTablesBesideTheEventTable) {
  { DBStorage events(path_); }
  DbInfo info(path_);
  EXPECT_EQ(info.GetBeginDate(), 0u);
  EXPECT_EQ(info.GetEndDate(), 0u);
  EXPECT_EQ(info.GetFirstEventDate(), 0u);
  EXPECT_EQ(Scalar(path_,
                   "select count(*) from sqlite_master where type='table' and name in "
                   "('DbInfoBeginDate','DbInfoEndDate','DbInfoFirstEventDate','PONDIXTable');"),
            4);
}

TEST_F(DbInfoTest, DatesPersistAndEachObjectKeepsWhatItRead) {
  DbInfo before(path_);
  before.SetBeginDate(1300000000);
  // The largest 64-bit value lies beyond SQLite's signed integers and must still come back
  // unchanged.
  before.SetEndDate(0xffffffffffffffffull);
  before.SetFirstEventDate(42);
  before.SetBeginDate(1300000001);

  DbInfo after(path_);
  EXPECT_EQ(after.GetBeginDate(), 1300000001u);
  EXPECT_EQ(after.GetEndDate(), 0xffffffffffffffffull);
  EXPECT_EQ(after.GetFirstEventDate(), 42u);
  // BeginDate was set twice, and the second write replaced the row instead of adding one.
  EXPECT_EQ(Scalar(path_, "select count(*) from DbInfoBeginDate;"), 1);

  after.SetEndDate(7);
  // The older object does not reread the file, so it still gives its own value after the other one
  // stored 7.
  EXPECT_EQ(before.GetEndDate(), 0xffffffffffffffffull);
}

TEST_F(DbInfoTest, ASecondRowIsReplacedByTheNextWrite) {
  { DbInfo info(path_); }
  {
    dblite::connection<char> db(path_, dblite::off);
    db.execute("insert into DbInfoEndDate (value) values (5);");
    db.execute("insert into DbInfoEndDate (value) values (6);");
  }
  DbInfo info(path_);
  EXPECT_EQ(info.GetEndDate(), 5u);
  info.SetEndDate(9);
  EXPECT_EQ(Scalar(path_, "select count(*) from DbInfoEndDate;"), 1);
  EXPECT_EQ(Scalar(path_, "select value from DbInfoEndDate;"), 9);
}

// A write that fails after its delete must not lose the stored row; the object
// takes the new value all the same and nothing is thrown.
TEST_F(DbInfoTest, FailedWritesKeepTheStoredRowAndTheNewValue) {
  DbInfo info(path_);
  info.SetEndDate(5);
  {
    dblite::connection<char> db(path_, dblite::off);
    // The trigger lets the delete through and stops the insert, which is the one moment when the
    // row could be lost.
    db.execute(
        "create trigger refuse before insert on DbInfoEndDate begin select raise(abort, "
        "'refused'); end;");
  }
  EXPECT_NO_THROW(info.SetEndDate(6));
  EXPECT_EQ(info.GetEndDate(), 6u);
  EXPECT_EQ(Scalar(path_, "select value from DbInfoEndDate;"), 5);

  // A database held locked by another connection.
  dblite::connection<char> holder(path_, dblite::off);
  // The exclusive lock makes the write of the other connection fail; it is held until the rollback
  // below.
  holder.execute("begin exclusive transaction;");
  EXPECT_NO_THROW(info.SetBeginDate(8));
  EXPECT_EQ(info.GetBeginDate(), 8u);
  holder.execute("rollback transaction;");
}

TEST_F(DbInfoTest, UnopenableFileRaises) {
  // SQLite can create a missing file but not the missing folder above it.
  EXPECT_ANY_THROW(DbInfo info(dir_ / "missing/folder.db"));
}

}  // namespace
}  // namespace EventStorage
}  // namespace Vigil
