/*
 * Exercises a datasource end to end against SQLite database files: opening and creating the
 * schema, storing records, querying and walking the results. The fixture opens a database in a
 * temporary folder before each test, Fill() inserts rows and Read() drains a cursor into a vector.
 * The ouid ties a record in memory to its row: insert and the reads set it, and update finds the
 * row by it. Where the stored form matters, tests go round the datasource and run plain SQL on a
 * connection.
 */
#include "fabric/opl/datasource.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/testing/locale.h"
#include "common_files/testing/temp_folder.h"

namespace datasource_test {
namespace {

using namespace fabric::opl;
using fabric::dblite::dblite_error;

// One field for each kind of value the tests store: int, wide and narrow text, bool, unsigned
// 64-bit and raw bytes.
struct Row : persistent<Row> {
  int a = 0;
  std::wstring b;
  bool flag = false;
  unsigned long long big = 0;
  std::vector<unsigned char> bytes;
  std::string narrow;
};
// Gives the schema a second table, so that a database can hold one table and lack the other.
struct Extra : persistent<Extra> {
  long long x = 0;
};

struct S : schema<S> {
  S() {
    // Field a is the one flagged true; the schema test expects an entry opl_T_a in sqlite_master
    // to go with it.
    table<Row, S>("T", this)
        .field(&Row::a, "a", true)
        .field(&Row::b, "b", false)
        .field(&Row::flag, "flag", false)
        .field(&Row::big, "big", false)
        .field(&Row::bytes, "bytes", false)
        .field(&Row::narrow, "narrow", false);
    table<Extra, S>("X", this).field(&Extra::x, "x", false);
  }
};
using M = schema<S>::mapping<Row>;

// Reads the row id a record carries; the tests expect -1 for a record that was never stored or
// read.
long long ouid(const persistent<Row>& r) { return detail::persistent_accessor::ref_ouid(r); }

class DatasourceTest : public CommonFiles::testing::Utf8LocaleTest {
 protected:
  void SetUp() override {
    Utf8LocaleTest::SetUp();
    ds_.open(path(), create_if_missing);
  }
  std::string path() const { return folder_ / "store.db"; }
  // Gives the first column of the first row, so the statement must return at least one row.
  long long scalar(const std::string& sql) {
    return fabric::dblite::value_cast<long long>(ds_.connection().execute(sql)[0u]);
  }
  // Inserts one row at a time, in the order given. In a fresh table the nth value therefore gets
  // row id n, and tests that check an ouid rely on that. Field b is derived from the value: 3
  // gives "b3".
  void Fill(std::initializer_list<int> values) {
    for (int v : values) {
      Row r;
      r.a = v;
      r.b = L"b" + std::to_wstring(v);
      ds_.insert<Row>(&r);
    }
  }
  // Takes the cursor by value and walks it to its end, so a caller hands over a named cursor with
  // std::move. object() reads the current row without advancing; next() does the advancing.
  // Reading starts at the cursor's present position, not at the first row.
  std::vector<int> Read(cursor<Row> c) {
    std::vector<int> out;
    for (; !c.at_end(); c.next()) {
      Row r;
      c.object(r);
      out.push_back(r.a);
    }
    return out;
  }

  // Members are destroyed in reverse order, so ds_ goes before the folder that holds its file.
  // Keep folder_ declared first.
  CommonFiles::testing::TempFolder folder_;
  datasource<S> ds_;
};

TEST_F(DatasourceTest, OpenCreatesTheSchemaOnce) {
  EXPECT_EQ(scalar("select count(*) from sqlite_master where type='table';"), 2);
  EXPECT_EQ(scalar("select count(*) from sqlite_master where name='opl_T_a';"), 1);
  EXPECT_EQ(scalar("pragma page_size;"), 4096);
  datasource<S> again;
  again.open(path(), create_if_missing);  // finds the tables, creates nothing
  // Three entries in all: the tables T and X, and opl_T_a. A second creation would raise the count
  // or fail.
  EXPECT_EQ(scalar("select count(*) from sqlite_master;"), 3);
}

// Only X exists, so T is missing when the datasource opens the file. Opening must throw even with
// create_if_missing, and the count of 1 afterwards shows that neither T nor opl_T_a was left
// behind.
TEST_F(DatasourceTest, PartialSchemaIsRefusedAndNothingIsCreated) {
  std::string partial = folder_ / "partial.db";
  {
    fabric::dblite::connection<char> c(partial, fabric::dblite::off);
    c.execute("create table X (x int);");
  }
  datasource<S> ds;
  EXPECT_THROW(ds.open(partial, create_if_missing), dblite_error);
  fabric::dblite::connection<char> c(partial, fabric::dblite::off);
  EXPECT_EQ(fabric::dblite::value_cast<int>(c.execute("select count(*) from sqlite_master;")[0u]),
            1);
}

TEST_F(DatasourceTest, InsertUpdateAndReadBack) {
  Row r;
  r.a = 7;
  r.b = L"\u00e9t\u00e9";
  r.flag = true;
  // Above the largest signed 64-bit integer, which is the widest integer SQLite stores, so the
  // round trip has to keep the top bit.
  r.big = 0xFFFFFFFFFFFFFFF0ull;
  // The zero byte would cut the value short if it were handled as a terminated string.
  r.bytes = {0, 1, 255};
  r.narrow = "n";
  EXPECT_EQ(ouid(r), -1);
  EXPECT_EQ(ds_.insert<Row>(&r), 1);
  // insert returns the new row id and also writes it into the record, which is what lets the
  // update below find the row.
  EXPECT_EQ(ouid(r), 1);

  r.a = 8;
  EXPECT_TRUE(ds_.update<Row>(&r));
  Row back;
  ASSERT_TRUE(ds_.select<Row>().one(back));
  EXPECT_EQ(back.a, 8);
  EXPECT_EQ(back.b, r.b);
  EXPECT_TRUE(back.flag);
  EXPECT_EQ(back.big, r.big);
  EXPECT_EQ(back.bytes, r.bytes);
  EXPECT_EQ(back.narrow, "n");
  EXPECT_EQ(ouid(back), 1);

  Row ghost;
  // No row has id 99, so update reports false instead of inserting or throwing.
  detail::persistent_accessor::set_ouid(ghost, 99);
  EXPECT_FALSE(ds_.update<Row>(&ghost));
}

TEST_F(DatasourceTest, OneOnAnEmptyTableLeavesTheRecord) {
  Row r;
  r.a = 42;
  EXPECT_FALSE(ds_.select<Row>().one(r));
  EXPECT_EQ(r.a, 42);
  EXPECT_EQ(ouid(r), -1);
}

TEST_F(DatasourceTest, RemoveWithAndWithoutCondition) {
  Fill({1, 2, 3, 4});
  // A condition that matches nothing removes nothing; it must not be taken for a missing
  // condition, which clears the table.
  equal<long long> none(M::field("a"), 99);
  EXPECT_EQ(ds_.remove<Row>(&none), 0u);
  great<long long> big(M::field("a"), 2);
  // The null Row pointer only selects the record type. Of 1 to 4, the values 3 and 4 are above 2,
  // so two rows go and two stay for the unconditional remove below.
  EXPECT_EQ(remove(ds_, &big, static_cast<Row*>(nullptr)), 2u);
  EXPECT_EQ(ds_.select<Row>().count(), 2u);
  EXPECT_EQ(remove(ds_, static_cast<Row*>(nullptr)), 2u);
  EXPECT_EQ(ds_.select<Row>().count(), 0u);
}

TEST_F(DatasourceTest, QueriesBindTheirConditionAndOrder) {
  Fill({5, 1, 4, 2, 3});
  query<Row> q = ds_.select<Row>();
  great_eq<long long> from(M::field("a"), 2);
  less<long long> to(M::field("a"), 5);
  // Chained where() calls are joined with "and": 2 <= a < 5 keeps 4, 2 and 3 of the five rows.
  // Each call returns a new query, and q itself stays unfiltered, as its text further down shows.
  query<Row> filtered = q.where(from).where(to);
  EXPECT_EQ(filtered.count(), 3u);
  ordered_by down{true, &M::field("a")};
  query<Row> sorted = filtered.order_by(down);
  EXPECT_EQ(Read(sorted.all()), (std::vector<int>{4, 3, 2}));
  // The names come from the conditions because the parameter numbers depend on how many
  // comparisons the process made before. The rowid follows the sort field in the same direction,
  // which settles the order of rows with equal values.
  EXPECT_EQ(sorted.select_text(""), "select *, rowid as rowid from T where (a>=:" +
                                        from.parameter_name() + ") and (a<:" +
                                        to.parameter_name() +
                                        ") order by a collate nocase desc, rowid  desc;");
  // The arguments are offset and limit: skipping 4 in 4, 3, 2 and taking one row leaves 3.
  EXPECT_EQ(Read(sorted.all(1, 1)), (std::vector<int>{3}));
  EXPECT_EQ(sorted.where(from).order_text(), "") << "where() drops the order";
  Row first;
  ASSERT_TRUE(sorted.one(first));
  EXPECT_EQ(first.a, 4);

  EXPECT_EQ(q.select_text(" limit 1 offset 0"), "select *, rowid as rowid from T   limit 1 offset 0;");
  like text(M::field("b"), L"B%");
  EXPECT_EQ(q.where(text).count(), 5u) << "like ignores case";
}

// A page or a count on a connection the caller holds selects what the
// query's own connection would: the condition bound, the order and the page
// applied.
TEST_F(DatasourceTest, PagesAndCountsOnAHeldConnectionSelectAsTheQueryDoes) {
  // Six rows, of which the condition keeps five, sorted as 6, 5, 4, 3, 2. The cases cover a page
  // longer than the result, one in the middle, one cut short by the end, one starting past the end
  // and a limit of 0, which means no rows rather than no limit.
  Fill({5, 1, 4, 2, 3, 6});
  great_eq<long long> from(M::field("a"), 2);
  const query<Row> q = ds_.select<Row>().where(from).order_by({true, &M::field("a")});
  fabric::dblite::connection<char> held(path(), fabric::dblite::off);
  EXPECT_EQ(q.count(held), 5u);
  EXPECT_EQ(q.count(held), q.count());
  const struct {
    unsigned offset, limit;
    std::vector<int> rows;
  } cases[] = {
      {0, 10, {6, 5, 4, 3, 2}},
      {1, 2, {5, 4}},
      {4, 10, {2}},
      {5, 10, {}},
      {0, 0, {}},
  };
  for (const auto& c : cases) {
    cursor<Row> page = q.page(held, c.offset, c.limit);
    EXPECT_EQ(page.size(), 0u) << "a page walked straight has no size before the walk";
    EXPECT_EQ(Read(std::move(page)), c.rows) << c.offset << ", " << c.limit;
    EXPECT_EQ(Read(q.all(c.offset, c.limit)), c.rows) << c.offset << ", " << c.limit;
  }
  // The page reads the row's ouid as the snapshot does.
  cursor<Row> newest = q.page(ds_.connection(), 0, 1);
  Row r;
  newest.object(r);
  EXPECT_EQ(r.a, 6);
  // The value 6 was the sixth one inserted, so its row id is 6 as well.
  EXPECT_EQ(ouid(r), 6);
}

TEST_F(DatasourceTest, WhereText) {
  equal<long long> c(M::field("a"), 1);
  // The parameter name is fixed when the comparison is made, so repeated eval() calls give the
  // same text and it can be compared here.
  const std::string cond = c.eval();
  EXPECT_EQ(query<Row>::where_text(&c, ""), "where " + cond);
  EXPECT_EQ(query<Row>::where_text(nullptr, "x=1"), "where x=1");
  EXPECT_EQ(query<Row>::where_text(&c, "x=1"), "where (" + cond + ") and (x=1)");
  EXPECT_EQ(query<Row>::where_text(nullptr, ""), "");
}

TEST_F(DatasourceTest, CursorsWalkASnapshot) {
  Fill({1, 2, 3});
  // The offset of 5 lies past the three rows, so the cursor starts at its end.
  cursor<Row> c = ds_.select<Row>().all(5, 10);
  EXPECT_TRUE(c.at_end());
  EXPECT_EQ(c.size(), 0u);
  Row r;
  // Caught by hand because the description is checked too, not just the type.
  try {
    c.object(r);
    FAIL();
  } catch (const opl_out_of_range_error& e) {
    EXPECT_EQ(e.Context()->Description(), "eof cursor<R>");
  }

  cursor<Row> all = ds_.select<Row>().all();
  EXPECT_EQ(all.size(), 3u);
  Fill({4});  // after the snapshot: not seen
  EXPECT_EQ(Read(std::move(all)).size(), 3u);

  // Built on a default recordset that no statement filled: advancing must raise an error.
  cursor<Row> unmade(&M::get(nullptr).fields(), fabric::dblite::recordset<char>(), 0);
  EXPECT_THROW(unmade.next(), dblite_error);
}

// A cursor keeps the reader of its first row for the next ones; a cursor
// moved or assigned after reading must read through its own recordset, not
// the one it came from.
TEST_F(DatasourceTest, ACursorMovedAfterReadingReadsOn) {
  Fill({1, 2, 3, 4});
  auto first = std::make_unique<cursor<Row>>(ds_.select<Row>().all());
  Row r;
  first->object(r);
  EXPECT_EQ(r.a, 1);
  first->next();
  cursor<Row> moved(std::move(*first));
  // Destroying the source makes sure that the moved cursor can't lean on anything the old one
  // owned.
  first.reset();
  moved.object(r);
  EXPECT_EQ(r.a, 2);
  moved.next();
  cursor<Row> assigned = ds_.select<Row>().all(0, 1);
  // The target reads a row of its own first, so it already holds a reader when it is overwritten.
  // After the assignment it must give row 3, where moved stood, and not row 1 again.
  assigned.object(r);
  assigned = std::move(moved);
  assigned.object(r);
  EXPECT_EQ(r.a, 3);
  EXPECT_EQ(r.b, L"b3");
  assigned.next();
  EXPECT_EQ(Read(std::move(assigned)), std::vector<int>{4});
}

// A flag is stored as 0 or 1 and read back from nothing else: a 2 (or a
// wider number whose low bits are 0) is a value no writer of a flag stores.
TEST_F(DatasourceTest, ReadingKeepsMissingColumnsAndReadsFlagsFromZeroOrOne) {
  // The bytes column gets text here, not a blob; reading must still deliver its three characters.
  ds_.connection().execute("insert into T (a, flag, bytes) values (1, 1, 'txt');");
  Row r;
  r.narrow = "kept";
  {
    fabric::dblite::recordset<char> rs =
        ds_.connection().execute("select a, flag, bytes from T;");
    detail::makeup_object<Row> reader(rs, &r);
    reader.resolve_all_links(M::get(nullptr).fields());
  }
  EXPECT_EQ(r.narrow, "kept");
  EXPECT_TRUE(r.flag);
  EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), "txt");
  // The select above fetched no rowid, so the id is set by hand for update to find the row.
  detail::persistent_accessor::set_ouid(r, 1);
  r.flag = false;
  ASSERT_TRUE(ds_.update<Row>(&r));
  EXPECT_EQ(scalar("select flag from T;"), 0);

  // 2 and -1 would pass a plain nonzero test as true. 4294967296 is 2 to the power of 32, so
  // cutting it to 32 bits would give 0 and pass as false.
  for (const char* stored : {"2", "-1", "4294967296"}) {
    ds_.connection().execute(std::string("update T set flag = ") + stored + ";");
    Row again;
    EXPECT_THROW(ds_.select<Row>().one(again), fabric::dblite::dblite_cast_error) << stored;
  }
}

TEST_F(DatasourceTest, RawBuffersCopyAtMostTheirLength) {
  ds_.connection().execute("insert into T (bytes) values (x'010203');");
  fabric::dblite::recordset<char> rs = ds_.connection().execute("select bytes from T;");
  Row r;
  detail::makeup_object<Row> reader(rs, &r);
  // Two bytes of room for three stored ones: 1 and 2 are copied and 3 is dropped.
  unsigned char small[2] = {9, 9};
  reader.apply("bytes", small, 2);
  EXPECT_EQ(small[1], 2);
  unsigned char large[4] = {9, 9, 9, 9};
  reader.apply("bytes", large, 4);
  EXPECT_EQ(large[2], 3);
  // The byte past the stored value keeps its 9, so a short value neither clears nor pads the rest
  // of the buffer.
  EXPECT_EQ(large[3], 9);
}

}  // namespace
}  // namespace datasource_test
