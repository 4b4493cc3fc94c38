/*
 * Feeds whole query texts to parser and compares what comes out: the joined token lists, the
 * literal flags, or the type and rest of the error raised. The tables build a new parser for each
 * row, and SCOPED_TRACE names the query of a failing one. The fixture rests on a UTF-8 locale
 * helper because the parser converts text and classifies characters through the locale.
 */
#include "admin_tools/console_plugin/opl/parser.h"

#include <gtest/gtest.h>

#include "common_files/testing/locale.h"

namespace parser_test {
namespace {

using opl::parser;
using opl::parser_error;

// An empty token still shows, as two separators in a row: A == '' joins to A, , ?, ==.
std::string Join(const std::vector<std::string>& tokens) {
  std::string out;
  for (const std::string& t : tokens) out += (out.empty() ? "" : ", ") + t;
  return out;
}

class ParserTest : public CommonFiles::testing::Utf8LocaleTest {};

TEST_F(ParserTest, TokensInPostfixOrder) {
  const struct {
    const char* query;
    const char* expr;
    const char* order;
  } cases[] = {
      {"TaskId == 5", "TaskId, 5, ?, ==", ""},
      {"Name LIKE s'ab%'", "Name, ab%, s, like", ""},
      {"A == 1 and B != 'x' or C > I'3'", "A, 1, ?, ==, B, x, ?, !=, and, C, 3, i, >, or", ""},
      {"(A == 1 or B =< 2) and C => 3", "A, 1, ?, ==, B, 2, ?, <=, or, C, 3, ?, >=, and", ""},
      {"Date > 0 {Date D}", "Date, 0, ?, >", "Date, d"},
      {"a == 1 or b == 2 or c == 3", "a, 1, ?, ==, b, 2, ?, ==, or, c, 3, ?, ==, or", ""},
      {"a == 1 or b == 2 and c == 3", "a, 1, ?, ==, b, 2, ?, ==, c, 3, ?, ==, and, or", ""},
      {"A == 1 andB == 2", "A, 1, ?, ==, B, 2, ?, ==, and", ""},
      {"A==5", "A, 5, ?, ==", ""},
      {"\tA\t<=\t5\t", "A, 5, ?, <=", ""},
      {"A == sx", "A, sx, ?, ==", ""},
      {"A == s", "A, s, ?, ==", ""},
      {"A == S'x'", "A, x, s, ==", ""},
      {"A == ''", "A, , ?, ==", ""},
      {"A == 'a\\'b'", "A, a\\'b, ?, ==", ""},
      {"A == 'a\\\\'", "A, a\\\\, ?, ==", ""},
      {"A == x(y}'z", "A, x(y}'z, ?, ==", ""},
      {"A Like x", "A, x, ?, like", ""},
      {"fileName != 'a b' {fileName a}", "fileName, a b, ?, !=", "fileName, a"},
      {" ( ( A == 1 ) ) ", "A, 1, ?, ==", ""},
      {"A > 1 {A d}  ", "A, 1, ?, >", "A, d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    parser p(c.query);
    EXPECT_EQ(Join(p.get_expr()), c.expr);
    EXPECT_EQ(Join(p.get_order()), c.order);
  }
}

TEST_F(ParserTest, UnquotedValuesAreMarkedLiteral) {
  parser p("A == x'y and B == 'q'");
  // Two relations of four tokens and one keyword. The values stand at 1 and 5, so the size must
  // hold before they are indexed.
  ASSERT_EQ(p.get_expr().size(), 9u);
  EXPECT_EQ(p.get_expr()[1], "x'y");
  EXPECT_TRUE(p.literal_values()[1]);
  EXPECT_EQ(p.get_expr()[5], "q");
  EXPECT_FALSE(p.literal_values()[5]);
}

TEST_F(ParserTest, ErrorsCarryTypeAndRest) {
  const struct {
    const char* query;
    // Number of the parser_error type: 0 field, 1 operator, 2 value or 4 direction expected, 3
    // unexpected text.
    int type;
    // Text from the failing position to the end. For A == 1and B == 2 the value swallows 1and, so
    // B == 2 is what remains.
    const wchar_t* where;
  } cases[] = {
      {"", 0, L""},
      {"   ", 0, L""},
      {"TaskId", 1, L""},
      {"TaskId = 5", 1, L"= 5"},
      {"TaskId <> 5", 3, L"5"},  // < with the value >
      {"TaskId ==", 2, L""},
      {"TaskId ==   'abc", 2, L"'abc"},
      {"TaskId == 'abc\\'", 2, L"'abc\\'"},
      {"TaskId == s'abc", 2, L"s'abc"},
      {"TaskId == )", 2, L")"},
      {"TaskId == {", 2, L"{"},
      {"TaskId == 5 xyz", 3, L"xyz"},
      {"TaskId == 5)", 3, L")"},
      {"TaskId == 5\n", 3, L"\n"},
      {"A == 1 and ", 0, L""},
      {"A == 1 or 2 == 2", 0, L"2 == 2"},
      {"(A == 1", 0, L"(A == 1"},
      {"A == 1 {A}", 4, L"}"},
      {"A == 1 {A x}", 4, L"x}"},
      {"A == 1 {1 d}", 0, L"1 d}"},
      {"A == 1 {A d} {B a}", 3, L"{B a}"},
      {"A == 1 {A d", 3, L"{A d"},
      {"A == 1 {A desc}", 3, L"{A desc}"},
      {"A == 1and B == 2", 3, L"B == 2"},
      {"_A == 1", 0, L"_A == 1"},
      {"A == 'tab\there'", 2, L"'tab\there'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    try {
      parser p(c.query);
      // Reached only if the query was accepted; without it such a row would pass silently.
      ADD_FAILURE() << "parsed";
    } catch (const parser_error& e) {
      EXPECT_EQ(e.get_code(), c.type);
      EXPECT_EQ(e.where(), c.where);
      EXPECT_STREQ(e.what(), "OPL query filter parse error");
    }
  }
}

TEST_F(ParserTest, DeepNestingIsAnErrorNotACrash) {
  // The limit of 100 stops the descent at the 101st bracket. Fifty levels stay within it, and
  // since brackets leave no token, only the relation's four remain.
  std::string deep = std::string(100000, '(') + "A == 1" + std::string(100000, ')');
  EXPECT_THROW(parser p(deep), parser_error);
  std::string fine = std::string(50, '(') + "A == 1" + std::string(50, ')');
  EXPECT_EQ(parser(fine).get_expr().size(), 4u);
}

}  // namespace
}  // namespace parser_test
