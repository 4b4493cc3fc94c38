/*
 * Runs the configuration recogniser over a table of valid and invalid texts and compares what it
 * found with one flat string per case. Views parses a text and renders the filled views through
 * Narrow, so that the char and wchar_t runs can share one expected literal. The tests after the
 * table look at what that rendering hides or the table doesn't reach: the addresses views point
 * at, the stop and length of a single token match, a very long text and bytes above 127.
 */
#include "spoor/trace_config_parser.h"

#include <string>

#include <gtest/gtest.h>

namespace spoor {
namespace parser {
namespace {

// Turns a view of either width into a std::string. The cast loses nothing here, since the wide
// texts are built from narrow ones character by character.
template <class Ch>
std::string Narrow(const typename configure<Ch>::view& view) {
  std::string out;
  for (Ch c : view) out += static_cast<char>(c);
  return out;
}

// The views that are set, as "name<value>" in declaration order; "!" when the
// text is invalid.
template <class Ch>
std::string Views(const std::basic_string<Ch>& text) {
  configure<Ch> config;
  const parse_info<Ch> result = parse(text.data(), text.data() + text.size(), config);
  // Clauses before the failing one may already have filled their views, so the flag alone decides
  // and partial results are dropped.
  if (!result.success) return "!";
  std::string out;
  auto add = [&out](const char* name, const typename configure<Ch>::view& view) {
    // A null start means the key was absent, while a present but empty value still prints:
    // folder() gives arg<>, and a text without a sink gives no arg at all.
    if (view.begin() != nullptr) out += std::string(name) + "<" + Narrow<Ch>(view) + ">";
  };
  add("sub", config.sub_system);
  add("level", config.level);
  add("arg", config.sink_argument);
  add("kind", config.sink_kind);
  add("roll", config.roll);
  add("layout", config.layout);
  add("logging", config.logging);
  add("conn", config.connections);
  add("conc", config.concurrency);
  return out;
}

struct Case {
  const char* text;
  const char* views;  // "!" for an invalid text
};

const Case kCases[] = {
    {"sub-system=*;level=debug;sink=folder(/tmp);roll=51200;layout=basic;logging=on",
     "sub<*>level<debug>arg</tmp>kind<folder>roll<51200>layout<basic>logging<on>"},
    // Empty texts, trailing and empty clauses.
    {"", "!"},
    {"   ", "!"},
    {"logging=on;", "!"},
    {"sink=dbg;;logging=on", "!"},
    // Keys in any case, blanks before "=", values keep their blanks.
    {"LEVEL = debug", "level< debug>"},
    {"  level=info ", "level<info >"},
    {"level=", "!"},
    {"level=   ", "!"},
    {"levels=debug", "!"},
    {"foo=bar", "!"},
    {"level", "!"},
    {"level=a=b,(c)", "level<a=b,(c)>"},
    // Sink arguments.
    {"sink=folder()", "arg<>kind<folder>"},
    {"sink=folder(   )", "arg<   >kind<folder>"},
    {"sink=FOLDER(/tmp)", "arg</tmp>kind<folder>"},
    {"sink= folder(/tmp)", "arg</tmp>kind<folder>"},
    {"sink=folder (/tmp)", "!"},
    {"sink=folder", "!"},
    {"sink=folder;level=info", "!"},
    {"sink=folder(/tmp", "!"},
    {"sink=folder(/tmp)x", "!"},
    {"sink=folder(/tmp) ", "!"},
    {"sink=folders(x)", "!"},
    {"sink=folder(/a(b)c)", "arg</a(b)c>kind<folder>"},
    {"sink=folder(a;b)", "!"},
    {"sink=Syslog(sv)", "arg<sv>kind<syslog>"},
    {"sink=pipe(p);sink=database(d)", "arg<d>kind<database>"},
    {"sink=file(f)", "arg<f>kind<file>"},
    {"sink=ftp(f)", "!"},
    {"sink=", "!"},
    // dbg must be followed directly by ";", so it is never last.
    {"sink=dbg;logging=on", "arg<dbg>kind<dbg>logging<on>"},
    {"sink= dbg;logging=on", "arg< db>kind<dbg>logging<on>"},
    {"logging=on;sink=dbg", "!"},
    {"sink=dbg ;logging=on", "!"},
    // The last clause of a key wins; the uninterpreted keys are filled.
    {"level=debug;level=info", "level<info>"},
    {"connections=5;concurrency=x", "conn<5>conc<x>"},
    {"sub-system=a, b,-c ; roll = 100k", "sub<a, b,-c >roll< 100k>"},
};

TEST(TraceConfigParserTest, NarrowAndWideTextGiveTheSameViews) {
  for (const Case& c : kCases) {
    const std::string narrow = c.text;
    const std::wstring wide(narrow.begin(), narrow.end());
    EXPECT_EQ(Views(narrow), c.views) << '"' << c.text << '"';
    EXPECT_EQ(Views(wide), c.views) << '"' << c.text << '"';
  }
}

TEST(TraceConfigParserTest, TheSinkKindIsTheLowerCaseToken) {
  const std::string text = "sink=SysLog(x)";
  configure<char> config;
  ASSERT_TRUE(parse(text.data(), text.data() + text.size(), config).success);
  // Both comparisons in this test are of addresses, not of text. The argument starts at 12 because
  // "sink=" takes 5 characters, "SysLog" 6 and "(" 1.
  EXPECT_EQ(config.sink_kind.begin(), tokens<char>::syslog());
  // Values point into the caller's text.
  EXPECT_EQ(config.sink_argument.begin(), text.data() + 12);
}

TEST(TraceConfigParserTest, TokenMatchStopsAndLengths) {
  // Two blanks and five letters put the stop at 2 + 5 = 7, on the x; the length counts the token
  // without the blanks.
  const std::string text = "  Levelx";
  const char* first = text.data();
  const char* last = first + text.size();
  const match_info<char> hit = match_token(first, last, "level");
  EXPECT_TRUE(hit.exactly());
  EXPECT_EQ(hit.length(), 5);
  EXPECT_EQ(hit.next(), first + 7);
  const match_info<char> miss = match_token(first, last, "sink");
  EXPECT_FALSE(miss);
  EXPECT_EQ(miss.length(), -1);
  EXPECT_EQ(miss.next(), first + 2);  // the first non-blank
  // The text ends inside the token.
  EXPECT_FALSE(match_token(first, first + 4, "level"));
}

TEST(TraceConfigParserTest, ManyClausesDoNotExhaustTheStack) {
  std::string text = "level=info";
  // This makes 200001 clauses, so a recogniser that called itself once per clause would need as
  // many nested frames.
  for (int i = 0; i < 200000; ++i) text += ";roll=1";
  configure<char> config;
  EXPECT_TRUE(parse(text.data(), text.data() + text.size(), config).success);
  EXPECT_EQ(std::string(config.roll.begin(), config.roll.end()), "1");
}

TEST(TraceConfigParserTest, BytesAboveTheAsciiRangeAreOrdinaryCharacters) {
  // Where char is signed these bytes are negative, which the C character functions don't accept
  // unless converted to unsigned first.
  const std::string text = "sub-system=\xC3\xA9\xFF;sink=folder(\x80)";
  EXPECT_EQ(Views(text), "sub<\xC3\xA9\xFF>arg<\x80>kind<folder>");
}

}  // namespace
}  // namespace parser
}  // namespace spoor
