/*
 * Exercises the SQLite wrapper, mostly against real database files: opening and closing, commands
 * and parameters, conversions, transactions, lock waits, LIKE and the system collation. Most tests
 * share a fixture whose db_ is open on a file in a temporary folder, and some open a second
 * connection to the same path to hold a lock or change the schema. Results are read with
 * value_cast, and errors are mostly checked by the code and description in their context. The lock
 * tests swap the wrapper's clock, so waiting there is counted and not slept.
 */
#include "fabric/dblite/dblite.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common_files/testing/locale.h"
#include "common_files/testing/temp_folder.h"
#include "fabric/dblite/like.h"
#include "fabric/dblite/limits.h"
#include "fabric/dblite/retry_clock.h"
#include "fabric/dblite/testing/busy_clock.h"

namespace dblite_test {
namespace {

using fabric::dblite::command;
using fabric::dblite::connection;
using fabric::dblite::dblite_cast_error;
using fabric::dblite::dblite_error;
using fabric::dblite::recordset;
using fabric::dblite::value_cast;
using ::testing::HasSubstr;

using Connection = connection<char>;
using Command = command<char>;
using Recordset = recordset<char>;

// Gives each test its own folder and a connection already open in mode off. The base class sets up
// the UTF-8 locale first, so the database is opened and used under it.
class DbliteTest : public CommonFiles::testing::Utf8LocaleTest {
 protected:
  void SetUp() override {
    Utf8LocaleTest::SetUp();
    db_.open(path(), fabric::dblite::off);
  }
  std::string path() const { return folder_ / "test.db"; }
  // Runs each text on its own: a text is prepared as a whole before it runs,
  // so a table cannot be created and used in one text.
  void run(std::initializer_list<const char*> texts) {
    for (const char* t : texts) db_.execute(t);
  }
  long long scalar(const std::string& sql) {
    // The temporary recordset lives until the end of the full expression, so its field is still
    // valid while value_cast reads it.
    return value_cast<long long>(db_.execute(sql)[0u]);
  }

  // Declared before db_ and so destroyed after it: the connection is gone before the folder object
  // is.
  CommonFiles::testing::TempFolder folder_;
  Connection db_;
};

// The message SQLite raised, checked by the error's code and description.
template <class Error, class F>
void ExpectRaise(F&& f, std::uint32_t code, const std::string& message) {
  // Only Error and classes derived from it are caught. As neither wrapper error derives from the
  // other, the template argument checks the class too: the wrong one escapes and fails the test.
  try {
    f();
    ADD_FAILURE() << "nothing raised, expected " << message;
  } catch (const Error& e) {
    EXPECT_EQ(e.Context()->ErrorCode(), code) << e.what();
    EXPECT_EQ(e.Context()->Description(), message);
  }
}

TEST_F(DbliteTest, OpenModesRunTheirPragma) {
  const struct {
    fabric::dblite::openmode mode;
    long long synchronous;
  } cases[] = {{fabric::dblite::off, 0}, {fabric::dblite::normal, 1}, {fabric::dblite::full, 2}};
  for (const auto& c : cases) {
    // The three connections open the same file in turn. SQLite keeps synchronous per connection
    // and not in the file, so each value read comes from this open and not from the one before.
    Connection conn(folder_ / "modes.db", c.mode);
    EXPECT_EQ(value_cast<long long>(conn.execute("pragma synchronous;")[0u]), c.synchronous);
    EXPECT_EQ(conn.mode(), c.mode);
  }
}

// A close that SQLite refuses (a statement made outside the wrapper is still
// alive) is reported, and the connection stays open and usable until a
// later close succeeds.
TEST_F(DbliteTest, FailedExplicitCloseIsReportedAndKeepsTheConnection) {
  sqlite3_stmt* outside = nullptr;
  // Prepared directly through SQLite, so the wrapper has no record of this statement and cannot
  // finalize it before closing.
  ASSERT_EQ(::sqlite3_prepare_v2(db_.holder()->self()->db, "select 1;", -1, &outside, nullptr),
            SQLITE_OK);
  try {
    db_.close();
    ADD_FAILURE() << "close succeeded";
  } catch (const dblite_error& e) {
    // sqlite3_close answers SQLITE_BUSY while a statement is alive. sqlite3_close_v2 would report
    // success and put off the real close, and the test would end in the failure above.
    EXPECT_EQ(e.Context()->ErrorCode(), static_cast<std::uint32_t>(SQLITE_BUSY)) << e.what();
  }
  EXPECT_TRUE(db_.is_open());
  EXPECT_EQ(scalar("select 2;"), 2);
  ::sqlite3_finalize(outside);
  db_.close();
  EXPECT_FALSE(db_.is_open());
}

TEST_F(DbliteTest, SecondOpenKeepsTheFirstDatabase) {
  // Opening an open connection changes nothing and raises nothing: the name and the mode checked
  // below are still those from SetUp.
  db_.open((folder_ / "other.db").c_str(), fabric::dblite::full);
  const std::string p = path();
  // Widening char by char is a true conversion only for ASCII, so this check relies on an ASCII
  // temporary path.
  EXPECT_EQ(db_.db_name(), std::wstring(p.begin(), p.end()));
  EXPECT_EQ(db_.mode(), fabric::dblite::off);
  db_.close();
  EXPECT_FALSE(db_.is_open());
  ExpectRaise<dblite_error>([&] { db_.execute("select 1;"); }, fabric::dblite::kMisuseCode,
                            "database is not open");
  std::wstring wide = L"w\u00e9.db";
  const std::string& folder = folder_.path();
  // The wide overload gets a name with a non-ASCII character. Only the end of db_name() is
  // compared below, because the folder part differs between runs.
  Connection w((std::wstring(folder.begin(), folder.end()) + L"/" + wide).c_str(),
               fabric::dblite::normal);
  w.execute("create table t (a int);");
  EXPECT_EQ(w.db_name().substr(w.db_name().size() - wide.size()), wide);
}

// A database this process creates is readable by its owner only, and so are
// its journals; a file that exists keeps its mode.
TEST_F(DbliteTest, ANewDatabaseIsPrivate) {
  // Under mask 022 a file created with SQLite's default permissions would be 0644, so the 0600
  // found below cannot come from the mask.
  const mode_t mask = ::umask(022);
  const std::string made = folder_ / "made.db";
  {
    Connection c(made, fabric::dblite::off);
    // In WAL mode the -wal file lasts only while a connection is open, since the last close
    // removes it. Both stat calls therefore stay inside this block.
    c.execute("pragma journal_mode = wal;");
    c.execute("create table t (a int);");
    c.execute("insert into t values (1);");
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    // The mask 07777 drops the file type bits, which st_mode holds next to the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat((made + "-wal").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
  }
  const std::string shared = folder_ / "shared.db";
  // An empty file is a valid empty database to SQLite, so the connection below can fill it, and
  // its mode was set before the wrapper saw it.
  std::fclose(std::fopen(shared.c_str(), "w"));
  ::chmod(shared.c_str(), 0644);
  Connection c(shared, fabric::dblite::off);
  c.execute("create table t (a int);");
  struct stat info {};
  ASSERT_EQ(::stat(shared.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  ::umask(mask);
}

TEST_F(DbliteTest, UnopenableFileRaisesWithSqliteResult) {
  Connection c;
  // SQLite creates a missing file but not missing folders, so this path cannot be opened.
  ExpectRaise<dblite_error>([&] { c.open(folder_ / "missing/dir/x.db", fabric::dblite::off); },
                            SQLITE_CANTOPEN, "unable to open database");
  EXPECT_FALSE(c.is_open());
}

TEST_F(DbliteTest, SeveralStatementsRunUpToTheirFirstRow) {
  // Neither statement gives a row, so the recordset is open but already at its end. The two counts
  // below show that both statements ran.
  Recordset rs = db_.execute("attach '" + (folder_ / "second.db") +
                             "' as second; create table t (a int);");
  EXPECT_TRUE(rs.is_open());
  EXPECT_TRUE(rs.eof());
  EXPECT_EQ(scalar("select count(*) from second.sqlite_master;"), 0);
  EXPECT_EQ(scalar("select count(*) from main.sqlite_master where name='t';"), 1);

  run({"create table n (v int);", "insert into n values (1); insert into n values (2);"});
  // Running stops at the first statement that gives a row. The recordset then walks that statement
  // alone: after 1 and 2 it is at its end, and the 7 never appears.
  Recordset first = db_.execute("select v from n order by v; select 7;");
  ASSERT_FALSE(first.eof());
  EXPECT_EQ(value_cast<int>(first["V"]), 1);
  first.move_next();
  EXPECT_EQ(value_cast<int>(first[0u]), 2);
  first.move_next();
  EXPECT_TRUE(first.eof());
}

TEST_F(DbliteTest, TextWithoutStatements) {
  // An empty text is refused at once, while a text of blanks makes a command without statements.
  // That command can be built, but it is not open, and both running it and looking up a parameter
  // raise.
  ExpectRaise<dblite_error>([&] { db_.execute(""); }, fabric::dblite::kMisuseCode,
                            "command should be opened");
  Command empty(db_, "  ");
  EXPECT_FALSE(empty.is_open());
  ExpectRaise<dblite_error>([&] { Command::execute(empty); }, fabric::dblite::kMisuseCode,
                            "command should be compiled");
  ExpectRaise<dblite_error>([&] { empty["x"]; }, fabric::dblite::kMisuseCode,
                            "command should be compiled");
  Recordset closed;
  ExpectRaise<dblite_error>([&] { closed.move_next(); }, fabric::dblite::kMisuseCode,
                            "recordset should be opened");
  ExpectRaise<dblite_error>([&] { closed.columns(); }, fabric::dblite::kMisuseCode,
                            "recordset should be opened");
  // A trailing comment adds no statement.
  Command one(db_, "select 1; -- done");
  // next_statement(nullptr) gives the first statement, and passing a statement gives the one after
  // it, or null after the last.
  EXPECT_NE(one.next_statement(nullptr), nullptr);
  EXPECT_EQ(one.next_statement(one.next_statement(nullptr)), nullptr);
}

TEST_F(DbliteTest, ParametersAreFoundWithoutMarkerIgnoringCase) {
  db_.execute("create table t (TaskId int, Name text);");
  // The parameter list covers the first statement only. :Other belongs to the second, so it is not
  // counted, does not exist by name and cannot be set; valid positions here are 0 and 1.
  Command insert(db_, "insert into t values (:TaskId, :Name); select :Other;");
  EXPECT_EQ(insert.parameters().count(), 2u);
  EXPECT_TRUE(insert.parameters().exist("taskid"));
  EXPECT_FALSE(insert.parameters().exist("Other"));
  EXPECT_THROW(insert["Other"], std::out_of_range);
  EXPECT_THROW(insert.parameters()[2u], std::out_of_range);
  insert["taskid"] = 5;
  insert["NAME"] = std::string("five");
  // The select after the insert still reports the insert's row.
  EXPECT_EQ(Command::execute(insert), 2);

  Recordset rs = db_.execute("select TaskId, Name from t;");
  EXPECT_EQ(value_cast<int>(rs["taskid"]), 5);
  EXPECT_EQ(value_cast<std::string>(rs["name"]), "five");
  // column_index reports an unknown name as the column count, one past the last column, whereas
  // access by that name throws.
  EXPECT_EQ(rs.columns().column_index("nope"), rs.columns().count());
  EXPECT_THROW(rs["nope"], std::out_of_range);
}

TEST_F(DbliteTest, CommandsRunAgainWithNewValues) {
  run({"create table t (a int);"});
  Command insert(db_, "insert into t values (:a);");
  for (int a : {1, 2, 3}) {
    insert["a"] = a;
    Command::execute(insert);
  }
  Command sum(db_, "select sum(a) from t where a >= :min;");
  // SQLite refuses to bind to a statement that has been stepped and not reset. Each recordset
  // below is a temporary that ends with its line, before the next bind. With 1, 2 and 3 stored,
  // min 2 gives 2 + 3 = 5 and min 3 gives 3.
  sum["min"] = 2;
  EXPECT_EQ(value_cast<int>(sum.execute()[0u]), 5);
  sum["min"] = 3;
  EXPECT_EQ(value_cast<int>(sum.execute()[0u]), 3);
}

TEST_F(DbliteTest, IntegersKeepTheirBitsAndWidth) {
  db_.execute("create table t (u int, ll int, ul int, l int);");
  Command insert(db_, "insert into t values (:u, :ll, :ul, :l);");
  // An unsigned int is stored as the signed 32-bit integer with the same bits, so 4294967295 lies
  // in the table as -1. Reading it as unsigned int gives back the original value, reading it as
  // long long gives -1.
  insert["u"] = 4294967295u;
  insert["ll"] = LLONG_MIN;
  insert["ul"] = ULLONG_MAX - 1;
  // This value needs 41 bits; cut to 32 it would come back as 0x456789ab.
  insert["l"] = 0x123456789abL;  // long is 64 bits on this build
  Command::execute(insert);

  Recordset rs = db_.execute("select u, ll, ul, l, typeof(l) from t;");
  EXPECT_EQ(value_cast<long long>(rs["u"]), -1);
  EXPECT_EQ(value_cast<unsigned int>(rs["u"]), 4294967295u);
  EXPECT_EQ(value_cast<long long>(rs["ll"]), LLONG_MIN);
  EXPECT_EQ(value_cast<unsigned long long>(rs["ul"]), ULLONG_MAX - 1);
  EXPECT_EQ(value_cast<long>(rs["l"]), 0x123456789abL);
  EXPECT_EQ(value_cast<std::string>(rs[4u]), "integer");
}

// A stored integer is read at the 64 bits SQLite keeps: one the type read
// cannot hold is refused, never cut to its low bits (4294967296 read as an
// int was 0, and as a flag "off").
TEST_F(DbliteTest, IntegersThatDoNotFitTheTypeReadAreRefused) {
  // Each row lists which types can take the stored value. An unsigned int takes -2147483648 to
  // 4294967295, because large unsigned values are stored as negative ones: -1 is accepted and
  // reads as 4294967295. An unsigned char has no such allowance and takes 0 to 255 only, and a
  // flag takes only 0 and 1.
  const struct {
    const char* stored;
    bool fits_int, fits_unsigned, fits_flag, fits_short, fits_unsigned_char;
  } cases[] = {
      {"0", true, true, true, true, true},
      {"1", true, true, true, true, true},
      {"2", true, true, false, true, true},
      {"-1", true, true, false, true, false},
      {"255", true, true, false, true, true},
      {"256", true, true, false, true, false},
      {"32767", true, true, false, true, false},
      {"-32769", true, true, false, false, false},
      {"2147483647", true, true, false, false, false},
      {"2147483648", false, true, false, false, false},
      {"-2147483648", true, true, false, false, false},
      {"-2147483649", false, false, false, false, false},
      {"4294967295", false, true, false, false, false},
      {"4294967296", false, false, false, false, false},
      {"4294967299", false, false, false, false, false},
      {"-9223372036854775808", false, false, false, false, false},
  };
  for (const auto& c : cases) {
    Recordset rs = db_.execute(std::string("select ") + c.stored + " as n;");
    const long long stored = value_cast<long long>(rs["n"]);
    // Tells whether a read went through. A refusal must be a dblite_cast_error whose text names
    // the column and the full stored value; any other exception escapes and fails the test. When
    // the read throws, the comparison inside the lambda is not reached.
    const auto fits = [&](auto read) {
      try {
        read();
        return true;
      } catch (const dblite_cast_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("integer out of range: column n holds " +
                                        std::to_string(stored) + ", not "));
        return false;
      }
    };
    EXPECT_EQ(fits([&] { EXPECT_EQ(value_cast<int>(rs["n"]), stored); }), c.fits_int) << c.stored;
    EXPECT_EQ(fits([&] {
                EXPECT_EQ(value_cast<unsigned int>(rs["n"]), static_cast<unsigned int>(stored));
              }),
              c.fits_unsigned)
        << c.stored;
    EXPECT_EQ(fits([&] { EXPECT_EQ(value_cast<bool>(rs["n"]), stored == 1); }), c.fits_flag)
        << c.stored;
    EXPECT_EQ(fits([&] { EXPECT_EQ(value_cast<short>(rs["n"]), stored); }), c.fits_short)
        << c.stored;
    EXPECT_EQ(fits([&] { EXPECT_EQ(value_cast<unsigned char>(rs["n"]), stored); }),
              c.fits_unsigned_char)
        << c.stored;
    // The check without the read raises alike.
    EXPECT_EQ(fits([&] { rs["n"].check<int>(); }), c.fits_int) << c.stored;
    EXPECT_EQ(fits([&] { rs["n"].check<bool>(); }), c.fits_flag) << c.stored;
    // All 64 bits fit here, so no row is refused and a negative value comes back as its unsigned
    // bit pattern.
    EXPECT_EQ(value_cast<unsigned long long>(rs["n"]), static_cast<unsigned long long>(stored));
  }
  // A null is not refused by the narrow types: it reads as false and as 0.
  Recordset null = db_.execute("select null as n;");
  EXPECT_FALSE(value_cast<bool>(null["n"]));
  EXPECT_EQ(value_cast<unsigned char>(null["n"]), 0);
}

TEST_F(DbliteTest, ReadsCheckTheStorageClass) {
  run({"create table t (v varchar(260), b bigint, i integer, r real, x blob);",
       "insert into t values (null, null, null, 1.5, x'00ff');"});
  Recordset rs = db_.execute("select v, b, i, r, x from t;");
  EXPECT_TRUE(rs["v"].is_null());
  // For a null, type() falls back on the declared column type: varchar(260) gives text and integer
  // gives integer. The declaration bigint is not recognised, so that column stays SQLITE_NULL.
  EXPECT_EQ(rs["v"].type(), SQLITE_TEXT);
  EXPECT_EQ(rs["b"].type(), SQLITE_NULL);
  EXPECT_EQ(rs["i"].type(), SQLITE_INTEGER);
  EXPECT_EQ(rs["r"].type(), SQLITE_FLOAT);
  // A null reads as zero or as an empty string whatever the column was declared as. Only a value
  // that is present must match the type read, so the real and the blob below raise.
  EXPECT_EQ(value_cast<int>(rs["v"]), 0);
  EXPECT_EQ(value_cast<std::wstring>(rs["i"]), L"");
  ExpectRaise<dblite_cast_error>([&] { value_cast<int>(rs["r"]); }, fabric::dblite::kMisuseCode,
                                 "wrong internal type");
  EXPECT_THROW(value_cast<std::string>(rs["x"]), dblite_cast_error);
  ASSERT_EQ(rs["x"].size(), 2);
  EXPECT_EQ(static_cast<const unsigned char*>(rs["x"].blob())[1], 0xff);

  // 0 stands for a declaration that is absent or not recognised. SQLite gives a null declaration
  // for a column that is an expression. The length in NUMERIC(10) does not prevent the match.
  EXPECT_EQ(fabric::dblite::detail::convert_decltype2type(nullptr), 0);
  EXPECT_EQ(fabric::dblite::detail::convert_decltype2type("NUMERIC(10)"), SQLITE_FLOAT);
  EXPECT_EQ(fabric::dblite::detail::convert_decltype2type("double"), 0);
}

TEST_F(DbliteTest, TextsAndBlobsRoundTrip) {
  db_.execute("create table t (w text, n text, b blob, c blob);");
  // The characters take one, two, three and four bytes in UTF-8, and the last one needs a
  // surrogate pair in UTF-16.
  const std::wstring wide = L"a\u00e9\u4e2d\U0001F600";
  Command insert(db_, "insert into t values (:w, :n, :b, :c);");
  insert["w"] = wide;
  insert["n"] = std::string("na\xc3\xafve");
  insert["b"] = std::vector<unsigned char>{0, 1, 2};
  insert["c"].blob("xy", 2);
  Command::execute(insert);
  Recordset rs = db_.execute("select w, n, b, c, length(w) from t;");
  EXPECT_EQ(value_cast<std::wstring>(rs["w"]), wide);
  EXPECT_EQ(value_cast<std::string>(rs["w"]), "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80");
  EXPECT_EQ(value_cast<std::wstring>(rs["n"]), L"na\u00efve");
  // SQLite's length counts characters, so 4 shows that the last one was stored whole and not as
  // two surrogates, which would count 5.
  EXPECT_EQ(value_cast<int>(rs[4u]), 4);
  EXPECT_EQ(rs["b"].size(), 3);
  EXPECT_EQ(std::string(static_cast<const char*>(rs["c"].blob()), 2), "xy");
}

// ASCII texts are widened from the UTF-8 form, others go through UTF-16:
// both must read as before, up to the first zero character.
TEST_F(DbliteTest, WideTextsReadTheSameWhateverTheirCharacters) {
  // The cases sit on the borders between the two ways: 127 is the last ASCII character and 128 the
  // first beyond it. A stray byte FF turns into U+FFFD, but in 4100FF the text has already ended
  // at the zero before it.
  const struct {
    const char* sql;
    std::wstring expected;
  } cases[] = {
      {"'plain ASCII'", L"plain ASCII"},
      {"''", L""},
      {"'ab' || char(0) || 'cd'", L"ab"},
      {"'x' || char(233) || 'y'", L"x\u00e9y"},
      {"char(127, 128)", L"\u007f\u0080"},
      {"'a' || char(128512)", L"a\U0001F600"},
      {"cast(X'41FF42' as text)", L"A\uFFFDB"},
      {"cast(X'4100FF' as text)", L"A"},
  };
  for (const auto& c : cases) {
    Recordset rs = db_.execute(std::string("select ") + c.sql + ";");
    EXPECT_EQ(value_cast<std::wstring>(rs[0u]), c.expected) << c.sql;
  }
}

TEST_F(DbliteTest, ExecuteAllStatementsAddsTheChangedRows) {
  run({"create table t (a int);",
       "insert into t values (1); insert into t values (2); insert into t values (3);"});
  // The insert changes one row and the update three, those holding 1, 2 and 3, which makes 4. The
  // new row holds 4 and is left out by the condition.
  EXPECT_EQ(Command::execute(Command(db_, "insert into t values (4); update t set a = a + 1 "
                                          "where a < 4;")),
            4);
  // The select changes nothing but still adds the insert's count of 1, hence 2. The row inserted
  // here is the fifth in the table, so its rowid is 5; the update before it moved no rowid.
  EXPECT_EQ(Command::execute(Command(db_, "insert into t values (9); select * from t;")), 2);
  EXPECT_EQ(db_.last_ouid(), 5u);
}

TEST_F(DbliteTest, FailuresCarrySqliteCodeAndMessage) {
  db_.execute("create table t (a int unique);");
  // The error comes from building the command: the text is compiled there, before anything runs.
  ExpectRaise<dblite_error>([&] { Command(db_, "select * from nowhere;"); }, SQLITE_ERROR,
                            "no such table: nowhere");
  db_.execute("insert into t values (1);");
  // The code expected is the primary one, SQLITE_CONSTRAINT, not the extended
  // SQLITE_CONSTRAINT_UNIQUE.
  ExpectRaise<dblite_error>([&] { db_.execute("insert into t values (1);"); }, SQLITE_CONSTRAINT,
                            "UNIQUE constraint failed: t.a");
  // The connection stays usable.
  EXPECT_EQ(scalar("select count(*) from t;"), 1);
}

TEST_F(DbliteTest, ChangedSchemaRecompilesTheStatement) {
  run({"create table t (a int);", "insert into t values (1);"});
  Command select(db_, "select a from t where a = :a;");
  // Bound before the schema changes, so the value must survive the recompilation that execute
  // brings about.
  select["a"] = 1;
  {
    // A second connection makes the change, so db_ learns of it only when the statement next runs.
    Connection other(path(), fabric::dblite::off);
    other.execute("create table u (b int);");
  }
  Recordset rs = select.execute();
  ASSERT_FALSE(rs.eof());
  EXPECT_EQ(value_cast<int>(rs["a"]), 1);  // the binding moved to the new statement
}

TEST_F(DbliteTest, TransactionRollsBackUnlessCommitted) {
  db_.execute("create table t (a int);");
  {
    // With true the transaction begins at once. Leaving the block without a commit makes the
    // destructor roll back, so the count below is 0.
    fabric::dblite::transaction<Connection> tran(db_, true);
    EXPECT_TRUE(tran.inprogress());
    db_.execute("insert into t values (1);");
  }
  EXPECT_EQ(scalar("select count(*) from t;"), 0);
  {
    // Without the flag nothing starts until begin(). commit() returns the transaction, which is
    // then no longer in progress, so its destructor does not undo the insert.
    fabric::dblite::transaction<Connection> tran(db_);
    EXPECT_FALSE(tran.inprogress());
    tran.begin();
    db_.execute("insert into t values (1);");
    EXPECT_FALSE(tran.commit().inprogress());
  }
  EXPECT_EQ(scalar("select count(*) from t;"), 1);
}

TEST_F(DbliteTest, CommandsKeepTheDatabaseOpenAfterClose) {
  run({"create table t (a int);", "insert into t values (3);"});
  Command select(db_, "select a from t;");
  // The close must succeed although select is alive. It gives up only the connection's own hold on
  // the database; the command keeps its own and can still run.
  db_.close();
  Recordset rs = select.execute();
  EXPECT_EQ(value_cast<int>(rs[0u]), 3);
}

// A clock that moves only when the wrapper pauses.
class ManualClock final : public fabric::dblite::detail::busy_clock {
 public:
  // Installs itself for the wrapper and remembers the clock it replaces, which the destructor puts
  // back. Nested clocks must therefore end in reverse order, as locals do.
  ManualClock() { previous_ = fabric::dblite::testing::set_busy_clock(this); }
  ~ManualClock() { fabric::dblite::testing::set_busy_clock(previous_); }
  std::chrono::steady_clock::time_point now() override { return now_; }
  void pause(std::chrono::microseconds d) override {
    // Moving the time by the whole pause brings the wrapper's time limit closer without sleeping.
    now_ += d;
    ++pauses_;
  }
  // now_ starts at the clock's epoch, so the time since the epoch is the sum of the pauses.
  std::chrono::steady_clock::duration waited() const { return now_.time_since_epoch(); }
  int pauses() const { return pauses_; }

 private:
  busy_clock* previous_;
  std::chrono::steady_clock::time_point now_{};
  int pauses_ = 0;
};

TEST_F(DbliteTest, BusyDatabaseIsRetriedForABoundedTime) {
  db_.execute("create table t (a int);");
  Connection holder(path(), fabric::dblite::off);
  // An exclusive lock keeps other connections from writing, so the insert below finds the database
  // busy on every try.
  holder.execute("begin exclusive;");

  ManualClock clock;
  ExpectRaise<dblite_error>([&] { db_.execute("insert into t values (1);"); }, SQLITE_BUSY,
                            "database is locked");
  // The wrapper must use up its whole allowance before it gives up, and may overrun it by less
  // than two pauses. More than one pause shows that it waits in steps and tries again between
  // them.
  EXPECT_GE(clock.waited(), fabric::dblite::kBusyRetryTotal);
  EXPECT_LT(clock.waited(), fabric::dblite::kBusyRetryTotal + 2 * fabric::dblite::kBusyRetryPause);
  EXPECT_GT(clock.pauses(), 1);

  // Once the lock goes the same connection writes.
  holder.execute("commit;");
  db_.execute("insert into t values (1);");
  EXPECT_EQ(scalar("select count(*) from t;"), 1);
}

TEST_F(DbliteTest, LockUpgradeDeadlockEndsInAnError) {
  run({"create table t (a int);", "insert into t values (1);"});
  Connection other(path(), fabric::dblite::off);
  ManualClock clock;
  // Neither transaction may take a lock when it begins, or the steps below could not interleave.
  // Both are declared after the clock, so their destructors run while it is still installed.
  fabric::dblite::transaction<Connection> mine(db_, true);
  fabric::dblite::transaction<Connection> theirs(other, true);
  Recordset reading = other.execute("select a from t;");  // other holds a shared lock
  db_.execute("insert into t values (2);");                // db_ takes the reserved lock
  // other cannot write while db_ holds the reserved lock; db_ cannot commit
  // while other reads. Neither waits forever.
  EXPECT_THROW(other.execute("insert into t values (3);"), dblite_error);
  // A commit needs an exclusive lock, which SQLite grants only once no other connection holds a
  // shared one. The other transaction keeps its shared lock, so the retries run out and the commit
  // raises.
  EXPECT_THROW(mine.commit(), dblite_error);
}

TEST(LikeTest, PatternFirstCaseFolded) {
  // This test does not use the fixture, so it sets the locale itself. The case that matches a
  // capital with its small accented letter depends on it.
  CommonFiles::testing::ScopedLocale utf8("C.UTF-8");
  ASSERT_TRUE(utf8.ok());
  CommonFiles::testing::TempFolder folder;
  Connection db(folder / "like.db", fabric::dblite::off);
  // Null is a result of its own here: a null pattern gives null, not 0. As an example of the
  // wildcards, 'a_%_' needs at least three characters, so it takes 'abc' but not 'ab'.
  const struct {
    const char* pattern;
    const char* text;
    const char* result;
  } cases[] = {
      {"'%'", "''", "1"},        {"''", "'a'", "0"},        {"'_'", "''", "0"},
      {"'a%c'", "'ABBC'", "1"},  {"'%b_'", "'abc'", "1"},   {"'%_'", "''", "0"},
      {"'a_%_'", "'abc'", "1"},  {"'a_%_'", "'ab'", "0"},   {"null", "'a'", "null"},
      {"'%%_%'", "'x'", "1"},    {"'%a%b'", "'aXaYb'", "1"}, {"'%ab'", "'aab'", "1"},
      {"'\u00c9t_'", "'\u00e9t\u00e9'", "1"},
      {"'_a'", "cast(x'ff61' as text)", "1"},  // ill-formed UTF-8: one replaced character
  };
  for (const auto& c : cases) {
    // Each case runs twice, as the function like(pattern, text) and as the operator, which puts
    // the text first. The coalesce turns a null into the word null, so every result can be
    // compared as a string.
    std::string sql = std::string("select coalesce(cast(like(") + c.pattern + ", " + c.text +
                      ") as text), 'null'), coalesce(cast(" + c.text + " like " + c.pattern +
                      " as text), 'null');";
    Recordset rs = db.execute(sql);
    EXPECT_EQ(value_cast<std::string>(rs[0u]), c.result) << sql;
    EXPECT_EQ(value_cast<std::string>(rs[1u]), c.result) << sql;
  }
}

TEST(LikeTest, ManyWildcardsStayLinear) {
  // The text has no b, so the match must fail, but only after the 30 earlier wildcards have been
  // placed. A matcher that tried every way to share out 20000 letters among them would not finish
  // in any useful time.
  std::wstring text(20000, L'a');
  std::wstring pattern;
  for (int i = 0; i < 30; ++i) pattern += L"%a";
  pattern += L"%b";
  EXPECT_FALSE(fabric::dblite::like_pattern_matching<wchar_t>(
      text.c_str(), pattern.c_str(), 0, fabric::dblite::ctype_t<wchar_t>()));
  // The third argument is the escape character, and 0 above means none. After ! the % stands for
  // itself, so the pattern takes 50% but not 500.
  EXPECT_TRUE(fabric::dblite::like_pattern_matching<wchar_t>(
      L"50%", L"50!%", L'!', fabric::dblite::ctype_t<wchar_t>()));
  EXPECT_FALSE(fabric::dblite::like_pattern_matching<wchar_t>(
      L"500", L"50!%", L'!', fabric::dblite::ctype_t<wchar_t>()));
}

TEST_F(DbliteTest, SystemCollationIgnoresAsciiCase) {
  run({"create table t (s text collate system);",
       "insert into t values ('ABCD'); insert into t values ('abc'); insert into t values ('b');"});
  // Compared byte by byte, ABCD would come first, as capitals sort before small letters. Without
  // regard to case, abc is the beginning of abcd and so precedes it.
  Recordset rs = db_.execute("select s from t order by s;");
  std::vector<std::string> order;
  for (; !rs.eof(); rs.move_next()) order.push_back(value_cast<std::string>(rs[0u]));
  EXPECT_THAT(order, ::testing::ElementsAre("abc", "ABCD", "b"));
  // The collate clause stands on the right operand but governs the whole comparison.
  EXPECT_EQ(scalar("select 'ABC' = 'abc' collate system;"), 1);
  EXPECT_EQ(scalar("select 'ABC' = 'abd' collate system;"), 0);
}

TEST_F(DbliteTest, FilesOpenInTheSqliteTool) {
  run({"create table t (a int, w text);", "insert into t values (42, 'x');"});
  // Closed first, so that the tool reads a finished file that no connection here holds.
  db_.close();
  // Needs the sqlite3 program on the path. Its error output is merged in, so a failure shows up in
  // the line compared below.
  std::string cmd = "sqlite3 '" + path() + "' 'select a, w from t;' 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
  EXPECT_EQ(::pclose(p), 0);
  // The tool's default output puts | between columns and ends each row with a newline, which fgets
  // keeps.
  EXPECT_STREQ(line, "42|x\n");
}

}  // namespace
}  // namespace dblite_test
