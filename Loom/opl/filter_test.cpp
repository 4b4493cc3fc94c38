/*
 * Checks how filter texts become conditions and queries, first as text and then against a real
 * database. BuildExpression results are compared through the condition's text and its bound
 * values, CreateQuery results through condition and order text, and failures through the message
 * of ParseErrorException. The two functions differ in what they accept, so some texts appear both
 * among the accepted cases of one and the refused cases of the other. The last tests cover very
 * deep input and token stacks handed directly to the builder.
 */
#include "Loom/opl/filter.h"

#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common_files/testing/locale.h"
#include "common_files/testing/temp_folder.h"

namespace filter_test {
namespace {

using namespace fabric::opl;
using Loom::OPL::BuildExpression;
using Loom::OPL::CreateQuery;
using Loom::OPL::ParseErrorException;
using ::testing::HasSubstr;

// The numeric and text columns let the cases pair a value's type prefix with a column of either
// kind.
struct Row : persistent<Row> {
  long long Date = 0, Id = 0, Size = 0, TaskId = 0, x = 0;
  std::wstring Name, a, b, c;
};
struct S : schema<S> {
  S() {
    // The quoted names are the ones a filter may use, matched with case: Id is found and id is
    // not. The name rowid works without being declared here, in any case.
    table<Row, S>("T", this)
        .field(&Row::Date, "Date", true)
        .field(&Row::Id, "Id", false)
        .field(&Row::Size, "Size", false)
        .field(&Row::TaskId, "TaskId", false)
        .field(&Row::x, "x", false)
        .field(&Row::Name, "Name", false)
        .field(&Row::a, "a", false)
        .field(&Row::b, "b", false)
        .field(&Row::c, "c", false);
  }
};

// The condition's text with parameter numbers replaced by n, and its values
// as bound, each with i (integer) or s (text) in front.
struct Bound final : link, typed_value<long long>, typed_value<std::wstring> {
  void apply(const char*, long long& v) override { values.push_back("i" + std::to_string(v)); }
  void apply(const char*, std::wstring& v) override {
    // Narrows character by character, which is enough because the expected values are plain ASCII.
    values.push_back("s" + std::string(v.begin(), v.end()));
  }
  std::vector<std::string> values;
};
// Turns a parameter such as :Date_1f into :Date_n, so expected texts do not depend on the
// numbering. The pattern takes letters only before the underscore, which the column names here
// satisfy.
std::string Text(const expr& e) {
  return std::regex_replace(e.eval(), std::regex(":([A-Za-z]+)_[0-9a-f]+"), ":$1_n");
}
std::vector<std::string> Values(const expr& e) {
  // Resolving hands the values to apply one after another, so the list has the order in which they
  // stand in the condition.
  Bound b;
  e.resolve(b);
  return b.values;
}

class FilterTest : public CommonFiles::testing::Utf8LocaleTest {
 protected:
  void SetUp() override {
    // The base sets the locale first, so the datasource is opened and used under it.
    Utf8LocaleTest::SetUp();
    ds_.open(folder_ / "f.db", create_if_missing);
  }
  // The message of the ParseErrorException that `f` raises, or "accepted".
  template <class F>
  static std::string Refusal(F&& f) {
    // Only ParseErrorException is caught. An error of the builder that got out unconverted would
    // escape and fail the test.
    try {
      f();
      return "accepted";
    } catch (const ParseErrorException& e) {
      return e.Description();
    }
  }
  // Declared before the datasource, so it is destroyed after it and the folder object outlives the
  // database opened inside it.
  CommonFiles::testing::TempFolder folder_;
  datasource<S> ds_;
};

TEST_F(FilterTest, ConditionsBuildTheirTreeAndValues) {
  // The prefix, not the column, decides how a value is bound: s'1300000000' on the numeric Date
  // gives a text, I'3' on the text column c an integer. As for grouping, and binds tighter than
  // or, and a chain of equal operators groups from the left.
  const struct {
    const wchar_t* filter;
    const char* text;
    std::vector<std::string> values;
  } cases[] = {
      {L"(Date >= i'1300000000')", "Date>=:Date_n", {"i1300000000"}},
      {L"(Date >= s'1300000000')", "Date>=:Date_n", {"s1300000000"}},
      {L"(a == S'x' AND b LIKE s'%y%' Or c != I'3')",
       "((a=:a_n) and (b like :b_n)) or (c!=:c_n)", {"sx", "s%y%", "i3"}},
      {L"(Size >= i'100' and Name like s'%a%' or Id == i'7')",
       "((Size>=:Size_n) and (Name like :Name_n)) or (Id=:Id_n)", {"i100", "s%a%", "i7"}},
      {L"(a == s'1' or b == s'2' and c == s'3')", "(a=:a_n) or ((b=:b_n) and (c=:c_n))",
       {"s1", "s2", "s3"}},
      {L"((a == s'1' or b == s'2') and c == s'3')", "((a=:a_n) or (b=:b_n)) and (c=:c_n)",
       {"s1", "s2", "s3"}},
      {L"(a < s'1' and a > s'2' and a <= s'3')", "((a<:a_n) and (a>:a_n)) and (a<=:a_n)",
       {"s1", "s2", "s3"}},
      {L"(Name == s'O\\'Brien')", "Name=:Name_n", {"sO'Brien"}},
      {L"(Name == s'a\\\\b')", "Name=:Name_n", {"sa\\b"}},
      {L"(Name == s'')", "Name=:Name_n", {"s"}},
      {L"(Name == s'  x')", "Name=:Name_n", {"s  x"}},
      {L"(Name likes'x')", "Name like :Name_n", {"sx"}},
      {L"(Id == i' 5')", "Id=:Id_n", {"i5"}},
      {L"(Id == i'-5')", "Id=:Id_n", {"i-5"}},
      {L"(rowid > i'10')", "rowid>:rowid_n", {"i10"}},
      {L"(ROWID > i'10')", "rowid>:rowid_n", {"i10"}},
      // Only the first group is read, and nothing after it.
      {L"(a == s'1') and (b == s'2')", "a=:a_n", {"s1"}},
      {L"(x == i'1'){rowid,d}", "x=:x_n", {"i1"}},
      // An unclosed group followed by a blank: the failed ')' stops on it.
      {L"(Name == i'5' ", "Name=:Name_n", {"i5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.filter, c.filter + wcslen(c.filter)));
    Loom::OPL::ExprP e = BuildExpression<Row, S>(c.filter);
    // A null condition is a valid result for blank texts, so it has to be ruled out before the
    // pointer is used.
    ASSERT_TRUE(e);
    EXPECT_EQ(Text(*e), c.text);
    EXPECT_EQ(Values(*e), c.values);
  }
}

TEST_F(FilterTest, TextsWithoutCondition) {
  // Blank texts and empty brackets both leave the builder's stack without tokens, and that yields
  // null rather than an error.
  for (const wchar_t* text : {L"", L"   ", L"()", L" ( ) "})
    EXPECT_EQ((BuildExpression<Row, S>(text)), nullptr);
}

TEST_F(FilterTest, RefusedTexts) {
  // The messages tell two stages apart: the parser's own refusal, and builder errors passed on
  // with their text. An integer that is empty or blank fails in the parser, while i'5 ' gets
  // through and fails in conversion; a leading blank, as in i' 5', is accepted above.
  const struct {
    const wchar_t* filter;
    const char* message;  // contained in the exception's description
  } cases[] = {
      {L"(a = s'x')", "Can't parse filter"},
      {L"(Id == i'')", "Can't parse filter"},
      {L"(Id == i'  ')", "Can't parse filter"},
      {L"a == s'1'", "Can't parse filter"},
      {L"(Name == i'5'", "Can't parse filter"},
      // The unclosed value swallows ')', and the step back finds it again.
      {L"(Name == s'abc)", "corrupt stack: could not read a value of the right operand"},
      {L"(Id == i'5 ')", "ston(): conversion failed"},
      {L"(Id == i'x')", "ston(): conversion failed"},
      {L"(Nope == i'1')", "Description: not found."},
      {L"(id == i'1')", "Description: not found."},
      {L"(\u00e9 == i'1')", "Can't parse filter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.filter, c.filter + wcslen(c.filter)));
    EXPECT_THAT(Refusal([&] { BuildExpression<Row, S>(c.filter); }), HasSubstr(c.message));
  }
}

TEST_F(FilterTest, QueriesTakeConditionAndOrder) {
  // The direction applies to the named column and to the rowid that follows it. The forms d, D and
  // down give desc, while a and even x give asc. With one name, Date ends in e and sorts asc,
  // TaskId ends in d and sorts desc.
  const struct {
    const wchar_t* filter;
    const char* condition;  // null: none
    const char* order;
  } cases[] = {
      {L"", nullptr, ""},
      {L"(x == i'1')", "x=:x_n", ""},
      {L"{Date,d}", nullptr, "order by Date collate nocase desc, rowid  desc"},
      {L" (x == i'1') {Date,d} ", "x=:x_n", "order by Date collate nocase desc, rowid  desc"},
      {L"() {Date,d}", nullptr, "order by Date collate nocase desc, rowid  desc"},
      {L"{Date,a}", nullptr, "order by Date collate nocase asc, rowid  asc"},
      {L"{Date,x}", nullptr, "order by Date collate nocase asc, rowid  asc"},
      {L"{ Date , down }", nullptr, "order by Date collate nocase desc, rowid  desc"},
      {L"{Date,D}", nullptr, "order by Date collate nocase desc, rowid  desc"},
      // One name: the direction is the name's last character.
      {L"{Date}", nullptr, "order by Date collate nocase asc, rowid  asc"},
      {L"{TaskId}", nullptr, "order by TaskId collate nocase desc, rowid  desc"},
      {L"{RowId,d}", nullptr, "order by rowid collate nocase desc, rowid  desc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.filter, c.filter + wcslen(c.filter)));
    query<Row> q = CreateQuery<Row, S>(c.filter, ds_);
    if (c.condition) {
      ASSERT_NE(q.condition(), nullptr);
      EXPECT_EQ(Text(*q.condition()), c.condition);
    } else {
      EXPECT_EQ(q.condition(), nullptr);
    }
    EXPECT_EQ(q.order_text(), c.order);
  }
  // An empty text is accepted but blanks or () alone are not: without a condition or an order the
  // error flag stays set. A second group is refused too, because the rest after the first is
  // neither blank nor an order clause, although BuildExpression takes the same text.
  for (const wchar_t* refused : {L"   ", L"()", L"(a == s'1') and (b == s'2')", L"(Name == i'5' ",
                                 L"{Date,d} x", L"{Nope,d}", L"a == s'1'", L"(x == i'1') {Date,d"}) {
    SCOPED_TRACE(std::string(refused, refused + wcslen(refused)));
    EXPECT_NE(Refusal([&] { CreateQuery<Row, S>(refused, ds_); }), "accepted");
  }
}

// Dates 1 to 5 alternate between Odd and even, starting with Odd. Dates 2, 3 and 4 fall in the
// range, and o% finds the three Odd rows because LIKE in SQLite ignores ASCII case. If the quoted
// value were read as part of the condition, all five rows would match instead of none.
TEST_F(FilterTest, QueriesRunAgainstTheDatabase) {
  for (int i = 1; i <= 5; ++i) {
    Row r;
    r.Date = i;
    r.Name = i % 2 ? L"Odd" : L"even";
    ds_.insert<Row>(&r);
  }
  EXPECT_EQ((CreateQuery<Row, S>(L"(Date >= i'2' and Date < i'5')", ds_).count()), 3u);
  EXPECT_EQ((CreateQuery<Row, S>(L"(Name like s'o%')", ds_).count()), 3u);
  // A quote inside a value stays a value.
  EXPECT_EQ((CreateQuery<Row, S>(L"(Name == s'x\\' or \\'1\\'==\\'1')", ds_).count()), 0u);
  // The even rows have dates 2 and 4, so with descending order the first object read is 4.
  cursor<Row> c = CreateQuery<Row, S>(L"(Name == s'even'){Date,d}", ds_).all();
  Row r;
  c.object(r);
  EXPECT_EQ(r.Date, 4);
}

TEST_F(FilterTest, DeepInputIsRefusedWithoutExhaustingTheStack) {
  // Brackets nested this deeply are turned down by the parser itself, hence the plain parse
  // message.
  std::wstring nested = std::wstring(100000, L'(') + L"x == i'1'" + std::wstring(100000, L')');
  EXPECT_EQ(Refusal([&] { BuildExpression<Row, S>(nested); }), "Can't parse filter");
  std::wstring chain = L"(x == i'1'";
  // The text is flat, but grouping from the left makes each further and one level deeper in the
  // tree. The refusal therefore carries a different message from the one for brackets.
  for (int i = 0; i < 5000; ++i) chain += L" and x == i'1'";
  chain += L")";
  EXPECT_THAT(Refusal([&] { BuildExpression<Row, S>(chain); }), HasSubstr("too deep"));
  // Fifty levels must still work, so a depth limit may not be lowered beneath that.
  std::wstring shallow = std::wstring(50, L'(') + L"x == i'1'" + std::wstring(50, L')');
  EXPECT_NE((BuildExpression<Row, S>(shallow)), nullptr);
}

// Calls the builder directly, without BuildExpression around it, so the original opl_runtime_error
// arrives instead of a ParseErrorException.
TEST_F(FilterTest, BuilderReportsCorruptStacks) {
  using Builder = Loom::OPL::DefaultBuilder<Row, S>;
  // The last token is the top. After the operator the builder takes type, value and name in turn,
  // so each additional token gets it one read further before it fails. The messages below match by
  // index.
  const std::vector<std::vector<const wchar_t*>> stacks[] = {
      {{L"or"}},                       // no operand
      {{L"=="}},                       // no type
      {{L"5", L"=="}},                 // no value... counted from the top
      {{L"i", L"5", L"=="}},           // no name
  };
  const char* messages[] = {"could not read a boolean function",
                            "could not read a type of the right operand",
                            "could not read a value of the right operand",
                            "could not read a value of the left operand"};
  for (std::size_t i = 0; i < std::size(stacks); ++i) {
    flt::token_stack<wchar_t> stack;
    for (const wchar_t* t : stacks[i][0]) stack.emplace_back(t, t + wcslen(t));
    Builder b;
    try {
      b.make_expr(stack);
      ADD_FAILURE() << messages[i];
    } catch (const opl_runtime_error& e) {
      EXPECT_THAT(e.Context()->Description(), HasSubstr(messages[i]));
    }
  }
  // A single token is not enough for make_order, which needs more than a direction.
  flt::token_stack<wchar_t> order{{L"d", 1}};
  EXPECT_THROW(Builder().make_order(order), opl_runtime_error);
}

}  // namespace
}  // namespace filter_test
