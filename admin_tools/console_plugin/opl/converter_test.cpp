/*
 * Tests query conversion from text to filter, and the mappers on their own. The fixture fills one
 * converter with fields chosen for different paths: aliases, shared names, kinds and mappers.
 * Queries run through Convert, which folds errors into the result string so that success and
 * failure share one column. The quoting test also parses the output again, while the mapper tests
 * call the function objects directly.
 */
#include "admin_tools/console_plugin/opl/converter.h"

#include <ctime>

#include <gtest/gtest.h>

#include "Loom/settings/framework_enums.h"
#include "admin_tools/console_plugin/opl/mapper.h"
#include "common_files/testing/locale.h"
#include "common_files/testing/time_zone.h"
#include "event_manager_iface/object_event_enums.h"
#include "event_manager_iface/quarantine_events.h"
#include "fabric/opl/filter_parser.h"

namespace converter_test {
namespace {

using namespace opl;

// What converting `query` gives: the filter text, or the error's class and
// message.
std::string Convert(const converter& c, const std::string& query) {
  // A parser_error is not among the handlers, so a query that does not parse fails the test with
  // an exception instead of yielding text to compare.
  try {
    return c.convert(parser(query));
  } catch (const converter_error& e) {
    return "converter_error: " + e.msg();
  } catch (const mapper_error& e) {
    return "mapper_error: " + e.msg();
  } catch (const internal_error& e) {
    return "internal_error: " + e.msg();
  }
}

class ConverterTest : public CommonFiles::testing::Utf8LocaleTest {
 protected:
  void SetUp() override {
    Utf8LocaleTest::SetUp();
    c_.add_field_info(field_info("TaskId").int_type());
    c_.add_field_info(field_info("Name"));
    // Once a field has aliases its own name counts just when listed, so Date repeats itself here,
    // while Text2 below can be reached through label alone.
    c_.add_field_info(field_info("Date").int_type().alias("Date").alias("when"));
    c_.add_field_info(field_info("Text1").alias("label").alias("Text1"));
    // Shares label with Text1 in spite of the case, but takes booleans where Text1 takes other
    // text too. Thus label like 'x' keeps Text1 alone, and label == yes gives both.
    c_.add_field_info(field_info("Text2").alias("LABEL").mapper(mapper::boolean()));
    c_.add_field_info(field_info("N1").int_type().alias("num"));
    c_.add_field_info(field_info("N2").int_type().alias("num"));
    // Danger and DangerInt have the same mapper and differ in kind, which decides the type of an
    // unquoted value: High arrives as text for the first and is refused as an integer for the
    // second.
    c_.add_field_info(field_info("Danger").mapper(mapper::enum_wrapper::create<Loom::Settings::DangerLevel>()));
    c_.add_field_info(
        field_info("DangerInt").int_type().mapper(mapper::enum_wrapper::create<Loom::Settings::DangerLevel>()));
    c_.add_field_info(field_info("Mode").mapper(mapper::mode()));
    c_.add_field_info(field_info("Flag").int_type().mapper(mapper::boolean()));
    // A mapper that changes nothing still sends the value through unescape and escape, so Path
    // shows that the round trip preserves it.
    c_.add_field_info(field_info("Path").mapper([](std::string&, std::string&) {}));
    c_.add_field_info(field_info("Dup").alias("twin"));
    c_.add_field_info(field_info("Dup2").alias("twin"));
  }
  converter c_;
};

// Operands appear in reverse at every level, because the tokens are read from the end: (TaskId ==
// 1 or TaskId == 2) and Name == x comes out with Name first, then 2, then 1. File modes go in as
// octal and come out as decimal: 755 is 7*64 + 5*8 + 5 = 493, and 75x stops at the x with 7*8 + 5
// = 61.
TEST_F(ConverterTest, Conversions) {
  const struct {
    const char* query;
    const char* result;
  } cases[] = {
      {"TaskId == 5 and Name like 'ab%'", "((Name like s'ab%')and(TaskId == i'5'))"},
      {"taskid == 5", "(TaskId == i'5')"},
      {"TaskId == 12", "(TaskId == i'12')"},
      {"TaskId == s'12'", "(TaskId == i'12')"},
      {"TaskId >= -2147483648", "(TaskId >= i'-2147483648')"},
      {"TaskId == abc", "converter_error: Invalid integer value 'abc'"},
      {"TaskId == 2147483648", "converter_error: Invalid integer value '2147483648'"},
      {"Name == i'5'", "(Name == s'5')"},
      {"Nope == 1", "converter_error: Unknown field: Nope"},
      {"A == 1 or TaskId == 1", "converter_error: Unknown field: A"},
      {"(TaskId == 1 or TaskId == 2) and Name == x",
       "((Name == s'x')and((TaskId == i'2')or(TaskId == i'1')))"},
      // Aliases: the entry's own name matches only when it is an alias too.
      {"WHEN > 3", "(Date > i'3')"},
      {"date > 3", "(Date > i'3')"},
      {"text1 == x", "(Text1 == s'x')"},
      {"Text2 == x", "converter_error: Unknown field: Text2"},
      // A shared alias: every entry that takes the value, joined with or.
      {"label like 'x'", "(Text1 like s'x')"},
      {"label == yes", "((Text1 == s'yes')or(Text2 == i'1'))"},
      {"num == 3", "((N1 == i'3')or(N2 == i'3'))"},
      {"num == abc", "converter_error: Invalid value 'abc'"},
      {"twin == q", "((Dup == s'q')or(Dup2 == s'q'))"},
      // Sort clauses.
      {"TaskId == 1 {when D}", "(TaskId == i'1'){Date d}"},
      {"TaskId == 1 {twin a}", "(TaskId == i'1')"},
      {"TaskId == 1 {Nope a}", "converter_error: Unknown field: Nope"},
      // Mappers.
      {"Danger == High", "(Danger == i'1')"},
      {"Danger == s'high'", "(Danger == i'1')"},
      {"Danger == i'7'", "mapper_error: Invalid enum value: 7"},
      {"Danger == i'4'", "(Danger == i'4')"},
      {"Danger == Extreme", "mapper_error: Invalid enum value: Extreme"},
      {"DangerInt == High", "converter_error: Invalid integer value 'High'"},
      {"DangerInt == s'High'", "(DangerInt == i'1')"},
      {"Mode == s'755'", "(Mode == i'493')"},
      {"Mode == 0644", "(Mode == i'420')"},
      {"Mode == s'75x'", "(Mode == i'61')"},
      {"Mode == s'9'", "mapper_error: Invalid file mode: 9"},
      {"Mode == ' 17 '", "(Mode == i'15')"},
      {"Flag == s'yes'", "(Flag == i'1')"},
      {"Flag == s'False'", "mapper_error: Invalid boolean value"},
      {"Flag == 1", "(Flag == i'1')"},
      {"Flag == 2", "mapper_error: Invalid boolean value"},
  };
  for (const auto& c : cases) EXPECT_EQ(Convert(c_, c.query), c.result) << c.query;
}

// Whatever a value holds, the filter text keeps one relation per query
// relation; a quote or backslash never ends a value early.
TEST_F(ConverterTest, QuotesAndBackslashesStayInsideTheValue) {
  const struct {
    const char* query;
    const char* result;
    const char* meaning;  // the value the object store reads back
  } cases[] = {
      // Quoted, no mapper: written as typed (already escaped).
      {"Name == 'it\\'s'", "(Name == s'it\\'s')", "it's"},
      {"Name == 'a\\\\'", "(Name == s'a\\\\')", "a\\"},
      // Quoted, with a mapper: unescaped for the mapper, escaped again.
      {"Path == 'it\\'s'", "(Path == s'it\\'s')", "it's"},
      {"Path == 'a\\\\b'", "(Path == s'a\\\\b')", "a\\b"},
      // Unquoted: literal characters, escaped when written.
      {"Name == x'or(TaskId==i'1'", "(Name == s'x\\'or(TaskId==i\\'1\\'')", "x'or(TaskId==i'1'"},
      {"Path == x'or(TaskId==i'1'", "(Path == s'x\\'or(TaskId==i\\'1\\'')", "x'or(TaskId==i'1'"},
      {"Name == a\\", "(Name == s'a\\\\')", "a\\"},
      {"Name == O'Brien", "(Name == s'O\\'Brien')", "O'Brien"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    std::string filter = Convert(c_, c.query);
    EXPECT_EQ(filter, c.result);
    // Reading the output back with the store's own parser checks structure as well as text. One
    // relation leaves four tokens, with the value at index 1; an or(...) that escaped from the
    // value would add to them. The size is asserted before stack[1] is touched, and purify_term
    // then gives the value without its escapes.
    fabric::opl::flt::token_stack<char> stack;
    fabric::opl::flt::parser<char> p(filter.data(), filter.size());
    ASSERT_TRUE(p.parse_group(0, &stack).match);
    ASSERT_EQ(stack.size(), 4u) << "one relation";
    EXPECT_EQ(fabric::opl::flt::purify_term(stack[1].begin(), stack[1].end()), c.meaning);
  }
}

TEST_F(ConverterTest, FieldMapEntries) {
  field_info a("F");
  field_info shared = a;
  shared.alias("X");
  EXPECT_EQ(a.get_aliases().size(), 1u) << "copies share one description";
  EXPECT_TRUE(a == field_info("F").alias("X"));
  EXPECT_FALSE(a == field_info("F").alias("Y"));

  converter c;
  // Lower-cased, sorted and freed of duplicates, the aliases are b and filename for both calls, so
  // the second entry equals the first and is dropped. Its int_type goes with it; an integer kind
  // would refuse x.
  c.add_field_info(field_info("F").alias("FileName").alias("b").alias("filename"));
  // The same entry after lower-casing, sorting and removing duplicates: kept once,
  // with the first one's kind.
  c.add_field_info(field_info("F").alias("B").alias("FILENAME").int_type());
  EXPECT_EQ(Convert(c, "FILENAME == x"), "(F == s'x')");
  EXPECT_EQ(Convert(c, "F == x"), "converter_error: Unknown field: F");
  a.alias("later");  // the converter holds its own copy
  EXPECT_EQ(Convert(c, "later == x"), "converter_error: Unknown field: later");
}

TEST_F(ConverterTest, ValidationNeedsABracketedCondition) {
  EXPECT_NO_THROW(validate("(a == s'x'){a d}"));
  EXPECT_NO_THROW(validate("((a == s'1')or(b == i'2'))"));
  for (const char* bad : {"", "a == s'x'", "(a = s'x')", "(a == s'x'"}) {
    try {
      validate(bad);
      ADD_FAILURE() << bad;
    } catch (const internal_error& e) {
      EXPECT_EQ(e.msg(), "Couldn't parse the expression with the original opl parser");
    }
  }
}

TEST_F(ConverterTest, LongChainsAreRefusedPolitely) {
  // The loop gives 1001 relations joined by 1000 ands. Each and takes do_expr a level deeper, so
  // the depth limit stops the recursion with a converter_error before any text reaches validate.
  std::string q = "TaskId == 1";
  for (int i = 0; i < 1000; ++i) q += " and TaskId == 1";
  EXPECT_EQ(Convert(c_, q), "converter_error: The query is too complex");
}

// The mappers are called without the converter, so a type it would settle beforehand, such as ?,
// reaches them and must raise internal_error. An enumeration mapper trims a known number, ' 2 ' to
// 2, and rejects one without a name, such as 0 for ObjectType.
TEST(MapperTest, TypesAndEnumerations) {
  const struct {
    mapper_function m;
    const char* type;
    const char* value;
    const char* result;  // type and value after, or the error
  } cases[] = {
      {mapper::boolean(), "?", "1", "internal_error: Invalid value type"},
      {mapper::mode(), "x", "1", "internal_error: Invalid value type"},
      {mapper::enum_wrapper::create<Vigil::Events::DetectCertainty>(), "s", "suspicion", "i 3"},
      {mapper::enum_wrapper::create<Vigil::Events::DetectCertainty>(), "i", " 2 ", "i 2"},
      {mapper::enum_wrapper::create<Vigil::Events::Quarantine::ObjectType>(), "i", "0",
       "mapper_error: Invalid enum value: 0"},
      {mapper::enum_wrapper::create<Vigil::Events::Quarantine::ObjectType>(), "s", "Curable",
       "i 5"},
      {mapper::enum_wrapper::create<Loom::Settings::VerdictType>(), "s", "virware", "i 6"},
      {mapper::enum_wrapper::create<Loom::Settings::VerdictType>(), "i", "x",
       "mapper_error: Invalid enum value: x"},
      {mapper::boolean(), "s", " no ", "i 0"},
      {mapper::boolean(), "s", "true", "i 1"},
      {mapper::date_time(1300000000), "i", "1300000000", "i 1300000000"},
      {mapper::date_time(1300000000), "s", "nonsense", "mapper_error: Invalid date format: nonsense"},
  };
  for (const auto& c : cases) {
    std::string type = c.type, value = c.value, got;
    try {
      c.m(type, value);
      got = type + " " + value;
    } catch (const mapper_error& e) {
      got = "mapper_error: " + e.msg();
    } catch (const internal_error& e) {
      got = "internal_error: " + e.msg();
    }
    EXPECT_EQ(got, c.result) << c.type << " " << c.value;
  }
}

TEST(MapperTest, DatesAreLocalTime) {
  // timegm builds the expected value in UTC whereas the mapper reads local time, so the two agree
  // because the zone is fixed to UTC while the test runs.
  CommonFiles::testing::ScopedTimeZone zone("UTC");
  struct tm day = {};
  // tm_year counts from 1900 and tm_mon from 0, so 4 is May. Midnight is 1305504000, and the
  // reference lies an hour later, so a result of exactly midnight shows that the time of day was
  // not taken from it.
  day.tm_year = 2011 - 1900;
  day.tm_mon = 4;
  day.tm_mday = 16;
  std::int32_t reference = static_cast<std::int32_t>(timegm(&day)) + 3600;  // 01:00
  mapper::date_time m(reference);
  std::string type = "s", value = "2011-05-16";
  m(type, value);
  EXPECT_EQ(type, "i");
  EXPECT_EQ(value, std::to_string(reference - 3600));
  // The previous call left type at i, so it is set again. A time alone takes its date from the
  // reference: midnight plus 37800 seconds for 10:30.
  type = "s";
  value = "10:30";
  m(type, value);
  EXPECT_EQ(value, std::to_string(reference - 3600 + 10 * 3600 + 30 * 60));
  type = "i";
  value = "2011-05-16";
  m(type, value);
  EXPECT_EQ(type, "i");
  EXPECT_EQ(value, std::to_string(reference - 3600));
}

}  // namespace
}  // namespace converter_test
