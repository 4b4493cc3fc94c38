/*
 * Checks the SQL texts and the field lookups that a schema derives from its member pointers, and
 * how a field hands itself to a visitor. Each schema declares its tables in its constructor, so
 * the tests call the schema's get() before they look anything up through mapping<>. A mapping is
 * reached by the pair of schema type and record type, which lets the same Row serve several tables
 * with different keys and columns. Mappings are reached without an instance, so what one test
 * registers is still there for the next. The tests compare strings and errors and run no SQL.
 */
#include "fabric/opl/schema.h"

#include <typeinfo>

#include <gtest/gtest.h>

namespace {

using namespace fabric::opl;

struct Row : persistent<Row> {
  int a = 0;
  std::wstring b;
  unsigned long long big = 0;
  std::vector<unsigned char> bytes;
  int k = 0;
  int m = 0;
};

struct Other : persistent<Other> {
  int x = 0;
};

// T: no key, one index; K: two key fields; N: no fields at all.
struct PlainSchema : schema<PlainSchema> {
  PlainSchema() {
    table<Row, PlainSchema>("T", this).field(&Row::a, "a", false).field(&Row::b, "b", true);
  }
};
struct KeyedSchema : schema<KeyedSchema> {
  KeyedSchema() {
    table<Row, KeyedSchema>("K", this)
        .primary_key(&Row::k, "k", false)
        .primary_key(&Row::m, "m", false)
        .field(&Row::a, "a", false)
        .field(&Row::big, "big", false)
        .field(&Row::bytes, "bytes", false);
  }
};
struct EmptySchema : schema<EmptySchema> {
  EmptySchema() { table<Row, EmptySchema>("N", this); }
};
struct TwoTables : schema<TwoTables> {
  TwoTables() {
    table<Row, TwoTables>("T1", this).field(&Row::a, "a", false);
    table<Other, TwoTables>("T2", this).field(&Other::x, "x", false);
  }
};

template <class S>
const table_base& Table() {
  // The schema has to be constructed first: its constructor names the mapping, and get(nullptr) on
  // a mapping without a name throws, as FieldLookup checks for Other.
  S::get();
  return schema<S>::template mapping<Row>::get(nullptr);
}

TEST(SchemaTest, TextsOfEachKindOfTable) {
  // T and N declare no key, so their where clauses fall back to rowid; the two keys of K are
  // joined with "and". Only T has a field declared with true as its last argument, so the other
  // two expect an empty index text.
  const struct {
    const table_base& t;
    const char *create, *insert, *update, *remove, *index;
  } cases[] = {
      {Table<PlainSchema>(), "create table T (a int,b text);", "insert into T (a,b) values(:a,:b);",
       "update T set a=:a,b=:b where rowid=:rowid;", "delete from T where rowid=:rowid;",
       "create index opl_T_b on T ( b );"},
      {Table<KeyedSchema>(),
       "create table K (k int primary key,m int primary key,a int,big int,bytes blob);",
       "insert into K (k,m,a,big,bytes) values(:k,:m,:a,:big,:bytes);",
       "update K set k=:k,m=:m,a=:a,big=:big,bytes=:bytes where k=:k and m=:m;",
       "delete from K where k=:k and m=:m;", ""},
      {Table<EmptySchema>(), "create table N ();", "insert into N () values();",
       "update N set  where rowid=:rowid;", "delete from N where rowid=:rowid;", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t.name());
    EXPECT_EQ(c.t.create(), c.create);
    EXPECT_EQ(c.t.insert(), c.insert);
    EXPECT_EQ(c.t.update(), c.update);
    EXPECT_EQ(c.t.remove(), c.remove);
    EXPECT_EQ(c.t.create_index(), c.index);
  }
  EXPECT_EQ(Table<PlainSchema>().create("db"), "create table db.T (a int,b text);");
  EXPECT_EQ(Table<PlainSchema>().insert("db"), "insert into db.T (a,b) values(:a,:b);");
}

TEST(SchemaTest, SchemaTextsJoinTheTables) {
  // The number compared in the query is the number of declared tables: 2 here, 1 for PlainSchema
  // below.
  EXPECT_EQ(TwoTables::get().exists(),
            "select count(*)==2 as cnt from sqlite_master where type='table' and tbl_name in "
            "('T1','T2');");
  EXPECT_EQ(TwoTables::get().create(), "create table T1 (a int);create table T2 (x int);");
  EXPECT_EQ(TwoTables::get().create_index(), "");
  EXPECT_EQ(PlainSchema::get().exists(),
            "select count(*)==1 as cnt from sqlite_master where type='table' and tbl_name in "
            "('T');");
}

TEST(SchemaTest, FieldLookup) {
  using M = schema<PlainSchema>::mapping<Row>;
  PlainSchema::get();
  // The name rowid matches in any letter case, while declared fields match exactly: "b" is found
  // and "B" throws.
  for (const char* rowid : {"rowid", "ROWID", "RowId"}) EXPECT_STREQ(M::field(rowid).name(), "rowid");
  EXPECT_STREQ(M::field("b").type(), "text");
  EXPECT_TRUE(M::field("rowid").is_primary_key());
  EXPECT_THROW(M::field("B"), opl_runtime_error);
  try {
    M::field("nope");
    FAIL();
  } catch (const opl_runtime_error& e) {
    EXPECT_EQ(e.Context()->Description(), "not found");
    EXPECT_EQ(e.Context()->ErrorCode(), kMisuseCode);
  }
  EXPECT_THROW(M::field(nullptr), opl_invalid_argument_error);
  // The mapping keeps its first name.
  EXPECT_STREQ(M::get("Other").name(), "T");

  // The order of these two checks matters. Once get("late") has named the mapping, get(nullptr)
  // would have a mapping to return and would no longer throw.
  EXPECT_THROW((schema<PlainSchema>::mapping<Other>::get(nullptr)), opl_invalid_argument_error);
  EXPECT_STREQ((schema<PlainSchema>::mapping<Other>::get("late").name()), "late");
}

TEST(SchemaTest, DeclaredTypesFollowTheMemberType) {
  using M = schema<KeyedSchema>::mapping<Row>;
  KeyedSchema::get();
  EXPECT_STREQ(M::field("big").type(), "int");
  EXPECT_STREQ(M::field("bytes").type(), "blob");
  EXPECT_STREQ(M::field("a").type(), "int");
}

// A visitor that knows no value type.
struct Blind : typed_link<Row> {
  using typed_link<Row>::typed_link;
};
struct OtherLink : typed_link<Other> {
  using typed_link<Other>::typed_link;
};

TEST(SchemaTest, ResolveNeedsAVisitorOfTheRecordAndType) {
  using M = schema<PlainSchema>::mapping<Row>;
  PlainSchema::get();
  Row row;
  Blind blind(&row);
  try {
    M::field("a").resolve(blind);
    FAIL();
  } catch (const opl_unexpected_field_error& e) {
    EXPECT_EQ(e.Context()->Description(), "unknown type for field 'a'");
    EXPECT_EQ(e.Context()->ErrorCode(), kUnexpectedFieldCode);
  }
  // The same visitor type failed above with a record, so it is the null record that makes this
  // call return quietly.
  Blind nothing(nullptr);
  M::field("a").resolve(nothing);  // no record: nothing to move
  Other other;
  OtherLink wrong(&other);
  // A visitor bound to another record type fails on the cast, before the type of the field
  // matters.
  EXPECT_THROW(M::field("a").resolve(wrong), std::bad_cast);
  // rowid can be looked up but has no member of Row behind it, so resolving it throws even for a
  // visitor of the right record.
  EXPECT_THROW(M::field("rowid").resolve(blind), opl_runtime_error);
}

}  // namespace
