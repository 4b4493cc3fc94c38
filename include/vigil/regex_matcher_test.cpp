/*
 * Pins down the mask language through tables of pattern, text and expected result, first on
 * Wildcard alone and then through MatcherFactory, which picks wildcard or regular expression by
 * the mask's prefix. Masks that must be refused are expected to throw while the matcher is built,
 * before any text is matched. One test uses a long text to keep wildcard matching from growing
 * with the combinations of stars.
 */
#include "include/vigil/regex_matcher.h"

#include <string>

#include <gtest/gtest.h>

#include "common_files/exception.h"

namespace Vigil {
namespace {

// In "[a-c-e]" the "c" ends one range and starts the next, so "d" is a member and "-" is not.
// "[z-a]" is an empty range whose ends do not count as members either. A final backslash compares
// with nothing, so "x\" matches neither "x" nor "x\". For "*a*b" on "xaybzb", the first "b" leaves
// text over, so the second star moves on to the last "b".
TEST(Wildcard, MatchesAsTheProductDefinesIt) {
  const struct {
    const wchar_t* pattern;
    const wchar_t* text;
    bool match;
  } cases[] = {
      {L"*", L"", true},        {L"", L"", true},          {L"", L"x", true},
      {L"**", L"", true},       {L"**", L"a/b", true},     {L"?", L"", false},
      {L"[a]", L"", false},     {L"a?c", L"abc", true},    {L"a?c", L"ac", false},
      {L"abc", L"ABC", false},  {L"[]a]", L"]", true},     {L"[]a]", L"a", true},
      {L"[-a]", L"-", true},    {L"[a-]", L"-", true},     {L"[^abc]", L"d", true},
      {L"[^abc]", L"a", false}, {L"[^abc]", L"", false},   {L"[z-a]", L"a", false},
      {L"[z-a]", L"z", false},  {L"[a-c-e]", L"a", true},  {L"[a-c-e]", L"d", true},
      {L"[a-c-e]", L"e", true}, {L"[a-c-e]", L"f", false}, {L"[a-c-e]", L"-", false},
      {L"\\[", L"[", true},     {L"a\\*", L"a*", true},    {L"a\\*", L"ab", false},
      {L"[!a]", L"!", true},    {L"[\\]", L"\\", true},    {L"[*?]", L"x", false},
      {L"a]", L"a]", true},     {L"x\\", L"x", false},     {L"x\\", L"x\\", false},
      {L"*.log", L"a.log", true}, {L"*.log", L"a.logx", false},
      {L"*a*b", L"xaybzb", true}, {L"*a*b", L"xaybzc", false},
      {L"a*", L"a", true},      {L"*a", L"", false},       {L"?*", L"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Wildcard(c.pattern).Match(c.text), c.match)
        << testing::PrintToString(std::wstring(c.pattern)) << " on "
        << testing::PrintToString(std::wstring(c.text));
  }
}

// A "]" placed first, or right after "^", is a member, so "[]" and "[^]" still lack their closing
// bracket while "[]]" and "[^]]" have it.
TEST(Wildcard, UnclosedClassesAreRefused) {
  for (const wchar_t* bad : {L"[]", L"[^]", L"[a", L"a[", L"x[^]"}) {
    try {
      Wildcard w(bad);
      ADD_FAILURE() << "accepted " << testing::PrintToString(std::wstring(bad));
    } catch (const CommonFiles::Exception& e) {
      EXPECT_NE(std::string(e.what()).find("Invalid wildcard format"), std::string::npos);
    }
  }
  for (const wchar_t* good : {L"[]]", L"[^]]", L"a]", L"\\[", L"x\\"})
    EXPECT_TRUE(Wildcard::docheck(good)) << testing::PrintToString(std::wstring(good));
}

TEST(Wildcard, ManyStarsOnALongTextStayCheap) {
  const std::wstring text(20000, L'a');
  // After eight letters are matched, just the last star moves, one character at a time, looking
  // for "b": about 20000 steps. Retrying the earlier stars as well would multiply that.
  EXPECT_FALSE(Wildcard(L"*a*a*a*a*a*a*a*a*b").Match(text));
  EXPECT_TRUE(Wildcard(L"*a*a*a*a*a*a*a*a*").Match(text));
}

TEST(MatcherFactory, ChoosesTheKindAndThePartOfTheText) {
  const struct {
    const wchar_t* mask;
    const wchar_t* text;
    bool file_name;
    bool threat_name;
  } cases[] = {
      {L"*.log", L"/var/log/x.log", true, true},
      {L"log/*.log", L"/var/log/x.log", false, false},
      {L"*", L"/tmp/", true, true},
      {L"", L"/tmp/", true, true},
      {L"***", L"/tmp/", true, true},
      {L"?????", L"/tmp/", false, true},
      {L"re:", L"re:", true, true},
      {L"re:", L"re", false, false},
      {L"re:foo", L"xfoox", true, true},
      {L"re:^foo$", L"xfoox", false, false},
      {L"re:a/b", L"/x/a/b", true, true},
      {L"RE:a", L"a", false, false},
      {L"RE:a", L"RE:a", true, true},
  };
  for (const auto& c : cases) {
    const std::wstring mask = c.mask;
    SCOPED_TRACE(testing::PrintToString(mask) + " on " +
                 testing::PrintToString(std::wstring(c.text)));
    EXPECT_EQ(MatcherFactory::CreateFileNameMatcher(mask)->Match(c.text), c.file_name);
    EXPECT_EQ(MatcherFactory::CreateVirusNameMatcher(mask)->Match(c.text), c.threat_name);
  }
  EXPECT_FALSE(MatcherFactory::IsRegexp(L"re:"));
  EXPECT_TRUE(MatcherFactory::IsRegexp(L"re:a"));
}

TEST(MatcherFactory, BadAndRunawayExpressionsAreRefused) {
  // The first three do not compile. The last two do, but can split a run of "a" in a huge number
  // of ways, so the probe of 32 letters and an unexpected end exceeds the work bound; both kinds
  // of failure give the same message.
  for (const wchar_t* bad : {L"re:(", L"re:[", L"re:a{2,1}", L"re:(a*)*b", L"re:(a|a)*c"}) {
    try {
      MatcherFactory::CreateFileNameMatcher(bad);
      ADD_FAILURE() << "accepted " << testing::PrintToString(std::wstring(bad));
    } catch (const CommonFiles::Exception& e) {
      EXPECT_NE(std::string(e.what()).find("Invalid regular expression format"),
                std::string::npos);
    }
  }
  // Without the prefix the mask is a wildcard, and the exception for its unclosed class passes
  // through the factory.
  EXPECT_THROW(MatcherFactory::CreateVirusNameMatcher(L"[a"), CommonFiles::Exception);
}

}  // namespace
}  // namespace Vigil
