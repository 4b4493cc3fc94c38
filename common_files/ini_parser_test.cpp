/*
 * Tests reading INI text into leading entries and sections, writing such a structure out, and
 * finding sections and entries without regard to case. The two parse tables run a text through
 * parseIniFileContent into an empty target, then compare both the returned bool and the target as
 * Describe renders it, so a failed parse is also checked for what it left behind. Other tests
 * drive ParseContext directly, or feed the parser from different iterator kinds, streams and
 * files. The dump tests check the exact bytes written, then parse a dump again and compare the two
 * renderings.
 */
#include "common_files/ini_parser.h"

#include <deque>
#include <fstream>
#include <iterator>
#include <list>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/testing/hex.h"
#include "common_files/testing/temp_folder.h"

namespace CommonFiles {
namespace IniParser {
namespace {

using namespace std::string_literals;
using CommonFiles::testing::ToHex;

// One line of text per structure: leading entries "name=value;", then each
// section as "[name]" followed by its entries. Control bytes and bytes above
// 0x7e are shown as \r, \n, \t or \xNN; backslashes are shown as they are.
std::string Show(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (char c : text) {
    // Plain char may be signed, and a negative value would fail the range test and index kHex out
    // of bounds. As unsigned, byte 0xff gives digits 15 and 15, shown as \xff, and a vertical tab
    // gives 0 and 11, shown as \x0b.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (byte < 0x20 || byte > 0x7e) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    } else {
      shown += c;
    }
  }
  return shown;
}

// The "=" and ";" are written even for an empty value, so a key that never met its "=" looks the
// same as one with an empty value: the text "garbage" leaves "garbage=;".
std::string Describe(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& e : entries) {
    out += Show(e.name) + "=" + Show(e.value) + ";";
  }
  return out;
}

// A section without entries still shows its header, so Sample() reads "a=1;b=;[s]k=v w;[t]".
std::string Describe(const IniFileStructure& ini) {
  std::string out = Describe(ini.entries);
  for (const Section& s : ini.sections) {
    out += "[" + Show(s.name) + "]" + Describe(s.entries);
  }
  return out;
}

struct ParseCase {
  const char* what;
  // A std::string rather than a C string, because some texts hold NUL bytes: "\0=\xff\n"s is four
  // bytes long and would be empty if cut at the first NUL.
  std::string text;
  bool parsed;
  // What the target holds afterwards, as Describe writes it.
  const char* structure;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter with it. Going
// through Show keeps line ends and control bytes of the text on one readable line.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.what << ": \"" << Show(c.text) << '"'; }

// Holds no state of its own; it lets the well-formed and the malformed table share one test body.
class ParseTableTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTableTest, ResultAndStructure) {
  const ParseCase& c = GetParam();
  IniFileStructure ini;
  // EXPECT rather than ASSERT, so the structure is compared even when the result is wrong, which
  // helps to see where the grammar stopped.
  EXPECT_EQ(parseIniFileContent(c.text.begin(), c.text.end(), ini), c.parsed);
  EXPECT_EQ(Describe(ini), c.structure);
}

// Text the grammar reads to its end.
INSTANTIATE_TEST_SUITE_P(
    WellFormed, ParseTableTest,
    ::testing::Values(
        ParseCase{"empty text", "", true, ""},
        ParseCase{"comments and empty lines only",
                  "# hash\n; semi\n// slashes\n\n  \t\n  # indented\n\t; last, no line end", true,
                  ""},
        ParseCase{"leading entry then a section", "a=1\n[s]\nb=2\n", true, "a=1;[s]b=2;"},
        ParseCase{"CR LF never reaches names or values", "[s]\r\nk = v\r\n\r\n  x=y \r\n", true,
                  "[s]k=v;x=y;"},
        ParseCase{"a lone CR ends a line", "a=1\rb=2\r[t]\rc=3", true, "a=1;b=2;[t]c=3;"},
        ParseCase{"blanks around every part", "[ Main Section ]\n  my key = my value  \n", true,
                  "[Main Section]my key=my value;"},
        ParseCase{"tabs around a header", "\t[\tTabs\t]\t\n", true, "[Tabs]"},
        ParseCase{"comment signs inside a value are text", "key = a ; b # c // d\n", true,
                  "key=a ; b # c // d;"},
        ParseCase{"comment sign inside a key is text", "a#b=1", true, "a#b=1;"},
        ParseCase{"empty value", "key=\n", true, "key=;"},
        ParseCase{"second = belongs to the value", "key==x", true, "key==x;"},
        ParseCase{"entry on the header's line", "[main] key=1\n", true, "[main]key=1;"},
        ParseCase{"comment on the header's line", "[main] ; note\n[other]\n", true,
                  "[main][other]"},
        ParseCase{"header at the end with trailing blanks", "[a]  \t", true, "[a]"},
        ParseCase{"last comment without line end", "a=1\n# end", true, "a=1;"},
        ParseCase{"continuation keeps the blank before the backslash",
                  "key = one \\\n    two\n", true, "key=one two;"},
        ParseCase{"continuations with blanks, tabs and CR LF", "k=a\\ \t\r\n\tb\\\r\n c", true,
                  "k=abc;"},
        ParseCase{"backslash not before a line end is text", "path = C:\\dir\\x \\ y\n", true,
                  R"(path=C:\dir\x \ y;)"},
        ParseCase{"single backslash at the end of the text", "k=\\", true, R"(k=\;)"},
        ParseCase{"blank, backslash, line end", "k= \\\nx", true, "k=x;"},
        // With no line after it there is nothing to go on with: the backslash is
        // text, as the writer wrote it.
        ParseCase{"backslash before the last line end", "k=a\\\n", true, R"(k=a\;)"},
        ParseCase{"backslash and blanks before the last line end", "k=\\  \r\n", true,
                  R"(k=\;)"},
        ParseCase{"a stray line joins the next key", "garbage\nkey=1\n", true,
                  R"(garbage\nkey=1;)"},
        ParseCase{"[] starts a key", "[]\nk=1", true, R"([]\nk=1;)"},
        ParseCase{"[ ] starts a key", "[ ]=v", true, "[ ]=v;"},
        ParseCase{"a section name runs across lines", "[a\nb]\nk=1", true, R"([a\nb]k=1;)"},
        // No "]" after "[broken": the line is the start of a key, which ends at
        // the next "=", and the entry stays in section s.
        ParseCase{"[ without any later ] starts a key", "[s]\na=1\n[broken\nb=2\n", true,
                  R"([s]a=1;[broken\nb=2;)"},
        ParseCase{"duplicates are kept", "[s]\nk=1\nK=2\n[s]\nk=3\n", true, "[s]k=1;K=2;[s]k=3;"},
        ParseCase{"trailing white space is the locale's", "k \v=v\f\v\n", true, "k=v;"},
        ParseCase{"NUL and high bytes pass through", "\0=\xff\n"s, true, R"(\x00=\xff;)"}));

// Text the grammar stops in: false, and the target keeps what was appended up
// to the failing line, including a key that never got its "=" or its value.
INSTANTIATE_TEST_SUITE_P(
    Malformed, ParseTableTest,
    ::testing::Values(
        ParseCase{"line starting with =", "=1", false, ""},
        ParseCase{"line starting with = after an entry", "a=1\n=2\n", false, "a=1;"},
        ParseCase{"blanks without line end", "   ", false, ""},
        ParseCase{"last line of blanks without line end", "a=1\n  \t", false, "a=1;"},
        ParseCase{"no = anywhere", "garbage", false, "garbage=;"},
        ParseCase{"stray line with no = after it", "[s]\nstray line\n", false, "[s]stray line=;"},
        ParseCase{"key without = on the header's line", "[s] k\n", false, "[s]k=;"},
        ParseCase{"continuation right after =", "k=\\\nmore=1\n", false, "k=;"},
        ParseCase{"continuation with blanks right after =", "k=\\  \r\nx=1", false, "k=;"},
        // Trimmed, such a name would be empty.
        ParseCase{"key of vertical tab only", "\v=1\n", false, ""},
        ParseCase{"key of form feed and CR only", "a=1\n\f\r=1\n", false, "a=1;"},
        ParseCase{"section name of white space only", "[\f\v\r]\n", false, R"([\x0c\x0b\r]=;)"},
        // The value stops before the second continuation; its backslash then
        // starts a key that never meets "=".
        ParseCase{"continuation line that is only a continuation", "k=a\\\n\\\nb", false,
                  R"(k=a;\\n\\nb=;)"},
        ParseCase{"[]", "[]", false, "[]=;"},
        ParseCase{"[ never closed", "[unclosed", false, "[unclosed=;"},
        ParseCase{"binary bytes without =", "\0\x01\xff"s, false, R"(\x00\x01\xff=;)"}));

// Guards the parser's cost on headers that are never closed, and checks that each such line still
// becomes part of a key.
TEST(IniParserTest, UnclosedHeadersDoNotRescanTheRestOfTheText) {
  // Each "[x" line would otherwise take all the text after it as a section
  // name: quadratic time and memory on a malformed file.
  std::string text;
  // Seven bytes a round make 140,000 bytes. Scanning from each "[" to the end of the text would
  // visit about 1.4 billion characters, which shows as a very slow test.
  for (int i = 0; i < 20000; ++i) {
    text += "[x\nk=1\n";
  }
  IniFileStructure ini;
  ASSERT_TRUE(parseIniFileContent(text.begin(), text.end(), ini));
  EXPECT_TRUE(ini.sections.empty());
  // ASSERT, because back() below is undefined on an empty list.
  ASSERT_EQ(ini.entries.size(), 20000u);
  // There is no "]" anywhere, so "[x" starts a key that runs over the line end up to the next "=".
  EXPECT_EQ(ini.entries.back().name, "[x\nk");
  EXPECT_EQ(ini.entries.back().value, "1");
}

// The target is not cleared by a parse: a caller that wants only the new text has to pass an empty
// structure.
TEST(IniParserTest, ParsingAppendsToWhatTheTargetHolds) {
  // Entries before the first header of the new text go to the last section.
  const std::string text = "a=1\n[new]\nb=2";
  IniFileStructure ini;
  ini.sections.push_back(Section{"old", {Entry{"x", "1"}}});
  ASSERT_TRUE(parseIniFileContent(text.begin(), text.end(), ini));
  // "a=1" stands before any header in the text, yet lands in "old", because that is the last
  // section when the parse begins.
  EXPECT_EQ(Describe(ini), "[old]x=1;a=1;[new]b=2;");

  // With no section in the target, the same "a=1" joins the leading entries instead.
  IniFileStructure leading;
  leading.entries.push_back(Entry{"x", "1"});
  ASSERT_TRUE(parseIniFileContent(text.begin(), text.end(), leading));
  EXPECT_EQ(Describe(leading), "x=1;a=1;[new]b=2;");
}

// The same text has to give the same structure whether the iterators are random access,
// bidirectional or single pass.
TEST(IniParserTest, EveryIteratorKindGivesTheSameStructure) {
  // Picks the places where a parser must look ahead or step back: CR LF, a continuation, a
  // comment, an entry on the header's line, and a backslash with nothing after it. In the
  // continuation the blank before the backslash stays and the next line's indent goes, giving "one
  // two".
  const std::string text = "top=0\r\n[s]\nk = one \\\n  two\n; c\n[t] u=\\";
  const char* expected = R"(top=0;[s]k=one two;[t]u=\;)";

  IniFileStructure from_pointer;
  EXPECT_TRUE(parseIniFileContent(text.c_str(), text.c_str() + text.size(), from_pointer));
  EXPECT_EQ(Describe(from_pointer), expected);

  std::vector<char> vec(text.begin(), text.end());
  IniFileStructure from_vector;
  EXPECT_TRUE(parseIniFileContent(vec.cbegin(), vec.cend(), from_vector));
  EXPECT_EQ(Describe(from_vector), expected);

  std::list<char> list(text.begin(), text.end());
  IniFileStructure from_list;
  EXPECT_TRUE(parseIniFileContent(list.begin(), list.end(), from_list));
  EXPECT_EQ(Describe(from_list), expected);

  std::deque<char> deque(text.begin(), text.end());
  IniFileStructure from_deque;
  EXPECT_TRUE(parseIniFileContent(deque.begin(), deque.end(), from_deque));
  EXPECT_EQ(Describe(from_deque), expected);

  std::istringstream in(text);
  IniFileStructure from_input;
  // These are input iterators: advancing one consumes the stream, so text already passed cannot be
  // read again through a saved copy. The parser has to keep whatever it may need to return to.
  EXPECT_TRUE(parseIniFileContent(std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>(), from_input));
  EXPECT_EQ(Describe(from_input), expected);

  // An empty range is a success that leaves the target empty, as in the "empty text" case.
  std::vector<char> none;
  IniFileStructure from_empty;
  EXPECT_TRUE(parseIniFileContent(none.begin(), none.end(), from_empty));
  EXPECT_EQ(Describe(from_empty), "");
}

// Calls the parser's actions by hand, in and out of their normal order: a key first, then any
// number of value pieces, then the completion that trims the value.
TEST(ParseContextTest, ActionsFollowTheCurrentEntryList) {
  IniFileStructure ini;
  ParseContext<std::string::const_iterator> context(ini);
  // Addresses are compared, not contents: the context must work on the caller's own lists, and
  // without a section the current list is the leading one.
  EXPECT_EQ(&context.selectEntries(), &ini.entries);

  const std::string value = "v  \t";
  // Guarded: the grammar never gives a value without a key.
  try {
    context.appendEntryValue(value.begin(), value.end());
    FAIL() << "no logic_error";
  } catch (const std::logic_error& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("appendEntryValue"), std::string::npos) << what;
    // Only the method name and the ending are fixed; what stands between them in the message is
    // left open.
    const std::string tail = " no key for value";
    // Without this check a shorter message would make the subtraction wrap around and substr throw
    // std::out_of_range.
    ASSERT_GE(what.size(), tail.size());
    EXPECT_EQ(what.substr(what.size() - tail.size()), tail);
  }
  context.completeEntryValue(value.begin(), value.end());  // nothing to complete
  EXPECT_EQ(Describe(ini), "");

  // The key is trimmed as it is added, giving "k". Value pieces are appended as they are, so two
  // of them make "v  \tv  \t", and completion cuts only the end: "v  \tv". Blanks inside a
  // continued value therefore survive.
  const std::string key = "k \t";
  context.addEntryKey(key.begin(), key.end());
  context.appendEntryValue(value.begin(), value.end());
  context.appendEntryValue(value.begin(), value.end());
  context.completeEntryValue(value.begin(), value.end());
  const std::string name = "s \r\n";
  context.addSection(name.begin(), name.end());
  // Adding a section makes its list the current one, so the second "k" goes to "s" and not to the
  // leading entries.
  EXPECT_EQ(&context.selectEntries(), &ini.sections.back().entries);
  context.addEntryKey(key.begin(), key.end());
  EXPECT_EQ(Describe(ini), R"(k=v  \tv;[s]k=;)");
}

// Gives `text`, then fails the way a file does on a read error.
class FailingBuf : public std::streambuf {
 public:
  explicit FailingBuf(std::string text) : text_(std::move(text)) {
    // The whole text is the get area, so underflow is reached only once all of it has been read.
    // The pointers aim into text_, which must not be changed or moved while the buffer is in use.
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 protected:
  // Returning eof would mean a normal end of the data. The read functions of std::istream catch an
  // exception thrown here and set badbit instead, which marks a real read error.
  int_type underflow() override { throw std::ios_base::failure("read error"); }

 private:
  std::string text_;
};

TEST(IniParserTest, StreamIsReadByteForByte) {
  std::istringstream in("k=one \\\n two\n[s]\n  x = y\n");
  // Streams start with skipws set, and with it operator>> drops white space, line ends included.
  // The check shows that the test begins from that default.
  ASSERT_TRUE(in.flags() & std::ios_base::skipws);
  IniFileStructure ini;
  EXPECT_TRUE(parseIniFile(in, ini));
  EXPECT_EQ(Describe(ini), "k=one two;[s]x=y;");
  // The flag stays cleared after the call, so a caller that goes on using the stream with >> has
  // to set it again.
  EXPECT_FALSE(in.flags() & std::ios_base::skipws);
}

// A false result covers a stream that breaks midway, one that had failed beforehand, and text the
// grammar refuses; the bool alone does not tell them apart.
TEST(IniParserTest, StreamThatCannotBeReadIsNoSuccess) {
  FailingBuf buf("a=1\n[s]\n");
  std::istream broken(&buf);
  IniFileStructure ini;
  EXPECT_FALSE(parseIniFile(broken, ini));
  // The text itself is well formed, so the false comes from the read error alone. What was read
  // before the error stays in the target.
  EXPECT_EQ(Describe(ini), "a=1;[s]");

  std::istringstream failed("a=1\n");
  // The data is there, but a stream already in a failed state gives none of it, and this must not
  // pass for an empty file.
  failed.setstate(std::ios_base::failbit);
  IniFileStructure none;
  EXPECT_FALSE(parseIniFile(failed, none));
  EXPECT_EQ(Describe(none), "");

  std::istringstream malformed("=1\n");
  IniFileStructure bad;
  EXPECT_FALSE(parseIniFile(malformed, bad));
}

class IniFileTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = folder_ / name;
    // Binary mode keeps "\r\n" as given on every platform. The temporary stream is destroyed at
    // the end of this statement, which writes out and closes the file before the parser opens it.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // GoogleTest builds a new fixture object for each test, so each test starts with its own
  // TempFolder object.
  CommonFiles::testing::TempFolder folder_;
};

TEST_F(IniFileTest, ReadsTheFile) {
  IniFileStructure ini;
  EXPECT_TRUE(parseIniFile(Write("app.ini", "name=x\r\n[Paths]\r\nbase = /opt/x \\\r\n  /y\r\n"),
                           ini));
  EXPECT_EQ(Describe(ini), "name=x;[Paths]base=/opt/x /y;");

  IniFileStructure empty;
  EXPECT_TRUE(parseIniFile(Write("empty.ini", ""), empty));
  EXPECT_EQ(Describe(empty), "");

  IniFileStructure bad;
  // A file that opens but does not parse gives false, not an exception: the last line is blanks
  // without a line end, and "a=1" before it is kept.
  EXPECT_FALSE(parseIniFile(Write("bad.ini", "a=1\n  "), bad));
  EXPECT_EQ(Describe(bad), "a=1;");
}

TEST_F(IniFileTest, FileThatCannotBeOpenedThrows) {
  const std::string missing = folder_ / "missing.ini";
  const std::string directory = folder_.path();
  // On Linux, opening a directory for reading can succeed and only the reading then fails, so the
  // directory has to be tested apart from the missing file. Both must give the same message.
  for (const std::string& path : {missing, directory}) {
    IniFileStructure ini;
    try {
      parseIniFile(path, ini);
      // ADD_FAILURE does not leave the function, so the second path is still tried when the first
      // one did not throw.
      ADD_FAILURE() << "no exception for " << path;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Couldn't open INI-file: " + path);
    }
  }
}

// Covers an empty value, a value with a blank inside and a section without entries, the shapes a
// dump could easily lose.
IniFileStructure Sample() {
  IniFileStructure ini;
  ini.entries = {Entry{"a", "1"}, Entry{"b", ""}};
  ini.sections = {Section{"s", {Entry{"k", "v w"}}}, Section{"t", {}}};
  return ini;
}

TEST(IniDumpTest, WritesNameEqualsValueAndHeadersOnly) {
  std::ostringstream out;
  dumpIniStructure(out, Sample());
  // "a=1\nb=\n[s]\nk=v w\n[t]\n": leading entries first, no blanks, no spacing.
  EXPECT_EQ(ToHex(out.str()), "613d310a623d0a5b735d0a6b3d7620770a5b745d0a");

  std::ostringstream nothing;
  dumpIniStructure(nothing, IniFileStructure{});
  EXPECT_EQ(nothing.str(), "");

  // Nothing is escaped: what is held is written.
  std::ostringstream raw;
  // The entry comes out as "k=1=x" and a second line "y". Since the first "=" ends a key, such a
  // name does not read back as the same entry; a round trip needs names and values that fit the
  // grammar.
  dumpIniSection(raw, Section{"a]b", {Entry{"k=1", "x\ny"}}});
  EXPECT_EQ(raw.str(), "[a]b]\nk=1=x\ny\n");
}

// Counts flushes.
class SyncCountingBuf : public std::stringbuf {
 public:
  int syncs = 0;

 protected:
  // std::ostream::flush, and so std::endl, reaches the buffer through pubsync, which calls this
  // once per flush.
  int sync() override {
    ++syncs;
    return std::stringbuf::sync();
  }
};

TEST(IniDumpTest, EveryLineIsFlushed) {
  SyncCountingBuf buf;
  std::ostream out(&buf);
  dumpIniEntry(out, Entry{"k", "v"});
  EXPECT_EQ(buf.syncs, 1);
  dumpIniSection(out, Section{"s", {Entry{"a", "1"}, Entry{"b", "2"}}});
  // One flush from the entry above, then one for the header and one for each of the two entries: 1
  // + 3 = 4.
  EXPECT_EQ(buf.syncs, 4);
  dumpIniSectionEntries(out, {Entry{"c", "3"}});
  EXPECT_EQ(buf.syncs, 5);
  EXPECT_EQ(buf.str(), "k=v\n[s]\na=1\nb=2\nc=3\n");
}

// Works because Sample() holds no "=" in names, no line ends, and no blanks at either end of a
// name or value.
TEST(IniDumpTest, DumpReadsBackTheSameStructure) {
  std::ostringstream out;
  dumpIniStructure(out, Sample());
  const std::string text = out.str();
  IniFileStructure again;
  ASSERT_TRUE(parseIniFileContent(text.begin(), text.end(), again));
  EXPECT_EQ(Describe(again), Describe(Sample()));
}

// A value ending in a backslash is written as it is; on the last line of the
// text that backslash must not read as a continuation.
TEST(IniDumpTest, LastValueEndingInABackslashReadsBack) {
  IniFileStructure ini;
  // This entry has to be the last one. With an entry "b=2" after it, the backslash would join the
  // two lines and path would read as "C:b=2".
  ini.sections = {Section{"s", {Entry{"path", "C:\\"}}}};
  std::ostringstream out;
  dumpIniStructure(out, ini);
  const std::string text = out.str();
  IniFileStructure again;
  ASSERT_TRUE(parseIniFileContent(text.begin(), text.end(), again));
  EXPECT_EQ(Describe(again), Describe(ini));
}

TEST(IniLookupTest, FindsFirstMatchIgnoringCase) {
  IniFileStructure ini;
  // Section and key names repeat in different case, so a result must be the first match in file
  // order and not the one spelled like the argument.
  const std::string text = "[main]\nKey=1\nkey=2\n[MAIN]\nkey=3\n[other]\n";
  ASSERT_TRUE(parseIniFileContent(text.begin(), text.end(), ini));

  Section* main = ifindSection(ini, "MAIN");
  ASSERT_EQ(main, &ini.sections[0]);
  const IniFileStructure& constant = ini;
  EXPECT_EQ(ifindSection(constant, "Main"), &ini.sections[0]);
  // The whole name has to match: neither a prefix nor a name with a trailing blank finds "main".
  EXPECT_EQ(ifindSection(ini, "mai"), nullptr);
  EXPECT_EQ(ifindSection(ini, "main "), nullptr);
  EXPECT_EQ(ifindSection(ini, ""), nullptr);
  EXPECT_EQ(ifindSection(ini, nullptr), nullptr);

  EXPECT_EQ(ifindEntry(main, "KEY"), &ini.sections[0].entries[0]);
  EXPECT_EQ(ifindEntry(main->entries, "key"), &ini.sections[0].entries[0]);
  EXPECT_EQ(ifindEntry(main, "ke"), nullptr);
  EXPECT_EQ(ifindEntry(ifindSection(ini, "other"), "key"), nullptr);
  // A null section gives a null entry, so the two lookups can be chained without a check between
  // them.
  EXPECT_EQ(ifindEntry(ifindSection(ini, "absent"), "key"), nullptr);
  EXPECT_EQ(ifindEntry(main, nullptr), nullptr);

  // Built by hand, because the grammar does not read empty names. An empty string is an ordinary
  // name that matches an empty one, unlike a null pointer, which finds nothing.
  IniFileStructure empty_names;
  empty_names.entries = {Entry{"", "x"}};
  empty_names.sections = {Section{"", {}}};
  EXPECT_EQ(ifindEntry(empty_names.entries, ""), &empty_names.entries[0]);
  EXPECT_EQ(ifindSection(empty_names, ""), &empty_names.sections[0]);
}

}  // namespace
}  // namespace IniParser
}  // namespace CommonFiles
