/*
 * Compares formatter output with literal lines, and checks the level names those lines depend on.
 * Record supplies fixed times and ids, so record lines can be compared exactly, while headers and
 * footers read the real clock and are matched by pattern. The last test feeds a whole XML document
 * to the expat parser, which shows that escaping survives a round trip and not just that the
 * expected entities were written.
 */
#include "spoor/trace_formatter.h"

#include <expat.h>

#include <regex>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "common_files/testing/locale.h"
#include "spoor/trace_level.h"
#include "spoor/trace_record.h"

namespace spoor {
namespace {

// The level is a plain int so that a case can pass a number outside the enum, such as 7.
TraceRecord Record(const std::string& category, const std::string& text, int level,
                   unsigned long thread_id = 0xabc) {
  // 01:01:01 and 5 ms past the second, UTC.
  return TraceRecord(category, text, static_cast<TraceLevel::Enum>(level), 0, 1234, thread_id,
                     3661, 5, 0);
}

TEST(TraceLevelNamesTest, NamesAndLevels) {
  EXPECT_EQ(GetTraceLevelName(TraceLevel::Warning), "Warning");
  EXPECT_EQ(GetTraceLevelName(TraceLevel::Unknown), "Unknown");
  EXPECT_EQ(GetTraceLevelName(static_cast<TraceLevel::Enum>(7)), "Unknown");
  // Wrapping one side in std::string compares the characters; two plain pointers would be compared
  // by address.
  EXPECT_EQ(name_of(5), std::string("Fatal"));
  EXPECT_EQ(name_of(6), nullptr);

  struct Case {
    const char* name;
    int level;
  };
  const Case known[] = {{"WARNING", 3}, {"debug", 1}, {"unknown", 0}, {"Info", 2}, {"eRRor", 4},
                        {"FATAL", 5}};
  for (const Case& c : known) EXPECT_EQ(GetTraceLevel(c.name), c.level) << c.name;

  // Nothing is trimmed and no prefix is enough: " info" fails on its blank and "Infos" on its
  // extra letter.
  for (const char* bad : {"verbose", "", " info", "Infos"}) {
    try {
      GetTraceLevel(bad);
      // Without this line a name that is wrongly accepted would pass unnoticed, as the check on
      // the message runs only after a throw.
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), "unexpected level name: '" + std::string(bad) + "'");
    }
  }
}

TEST(TraceFormatterTest, RecordLines) {
  struct Case {
    TraceRecord record;
    const char* tab;
    const char* xml;
  };
  const Case cases[] = {
      {Record("cat", "hello", 3), "01:01:01.005\t1234\t0xabc\tWarning\t[cat]\thello\n",
       "\t<event time='01:01:01.005' level='Warning' subsys='cat' pid='1234' "
       "tid='0xabc'>hello</event>\n"},
      {Record("c", "", 7, 0), "01:01:01.005\t1234\t0x0\tUnknown\t[c]\t\n",
       "\t<event time='01:01:01.005' level='Unknown' subsys='c' pid='1234' "
       "tid='0x0'></event>\n"},
      // Markup is escaped in the XML layout only; line breaks in both.
      {Record("a<b", "x<y & 'z' \"q\" > \t%s", 1),
       "01:01:01.005\t1234\t0xabc\tDebug\t[a<b]\tx<y & 'z' \"q\" > \t%s\n",
       "\t<event time='01:01:01.005' level='Debug' subsys='a&lt;b' pid='1234' tid='0xabc'>"
       "x&lt;y &amp; &apos;z&apos; &quot;q&quot; > \t%s</event>\n"},
      {Record("cat", "forged\n01:01:01.005\t1\t0x1\tFatal\t[x]\tboo\r\n", 5),
       "01:01:01.005\t1234\t0xabc\tFatal\t[cat]\tforged\\n01:01:01.005\t1\t0x1\tFatal\t[x]\tboo\\r\\n\n",
       "\t<event time='01:01:01.005' level='Fatal' subsys='cat' pid='1234' tid='0xabc'>"
       "forged\\n01:01:01.005\t1\t0x1\tFatal\t[x]\tboo\\r\\n</event>\n"},
  };
  const TabSeparatedTextTraceFormatter tab;
  const XmlTextTraceFormatter xml;
  for (const Case& c : cases) {
    EXPECT_EQ(tab.FormatRecord(c.record), c.tab);
    EXPECT_EQ(xml.FormatRecord(c.record), c.xml);
  }
}

TEST(TraceFormatterTest, HeadersAndFooters) {
  // The date text depends on the time locale; under "C" it is MM/DD/YY HH:MM:SS, the form the
  // pattern expects.
  CommonFiles::testing::ScopedLocale c_time("C", LC_TIME);
  const std::string date_time = R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d GMT [+-]\d\d:00)";
  const std::string time = R"(\d\d:\d\d:\d\d\.\d{3})";
  const TabSeparatedTextTraceFormatter tab;
  const XmlTextTraceFormatter xml;
  struct Case {
    std::string text;
    std::string pattern;
  };
  const Case cases[] = {
      {tab.GetHeader(), date_time + R"(\tInfo\t\[logger\]\tstart at ')" + time + "'\n"},
      {tab.GetFooter(), date_time + R"(\tInfo\t\[logger\]\tend at ')" + time + "'\n"},
      {xml.GetHeader(), "<\\?xml version='1.0' \\?>\n<trace>\n\t<event time='" + date_time +
                            "' level='Info' subsys='logger'>start at '" + time + "'</event>\n"},
      {xml.GetFooter(), "\t<event time='" + date_time + "' level='Info' subsys='logger'>end at '" +
                            time + "'</event>\n</trace>"},
  };
  // regex_match must cover the whole text, so a missing or additional line end fails too.
  for (const Case& c : cases)
    EXPECT_TRUE(std::regex_match(c.text, std::regex(c.pattern))) << c.text;
}

// A file of hostile messages is still a well-formed document, and its text
// comes back as written, line breaks made visible.
TEST(TraceFormatterTest, XmlFileStaysWellFormed) {
  const XmlTextTraceFormatter xml;
  // Tries to close both open elements, start a new one and open a comment. The ready-made entity
  // must come back as the five characters &amp; and not as a bare ampersand, so its own & has to
  // be escaped again.
  const std::string hostile = "</event></trace><x a='1'>&amp;\"'\r\n<!--";
  const std::string document =
      xml.GetHeader() + xml.FormatRecord(Record("c<&'\"", hostile, 4)) + xml.GetFooter();

  // State shared by the expat callbacks, which are C function pointers and can't capture. Event 1
  // is the header's, 2 the record's and 3 the footer's, hence the tests for 2.
  struct Parsed {
    int events = 0;
    bool inside = false;
    std::string second_text;
    std::string second_subsys;
  } parsed;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &parsed);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* p = static_cast<Parsed*>(data);
        if (std::string(name) != "event") return;
        ++p->events;
        p->inside = true;
        // expat passes names and values in turn, ended by a null pointer, so the step is two.
        for (int i = 0; attributes[i]; i += 2)
          if (p->events == 2 && std::string(attributes[i]) == "subsys")
            p->second_subsys = attributes[i + 1];
      },
      [](void* data, const XML_Char*) { static_cast<Parsed*>(data)->inside = false; });
  // expat may deliver one text in several pieces, for instance around entities, and the pieces
  // aren't null-terminated; they are therefore appended by length.
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int len) {
    auto* p = static_cast<Parsed*>(data);
    if (p->events == 2 && p->inside) p->second_text.append(s, static_cast<std::size_t>(len));
  });
  // The final 1 says that no more input follows, so an element left open counts as an error.
  const bool ok = XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) ==
                  XML_STATUS_OK;
  // The error code is read before the parser is freed, and the assertion comes after, since a
  // failed ASSERT returns at once and would leak the parser.
  const std::string error = ok ? "" : XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  ASSERT_TRUE(ok) << error << "\n" << document;
  EXPECT_EQ(parsed.events, 3);
  EXPECT_EQ(parsed.second_subsys, "c<&'\"");
  EXPECT_EQ(parsed.second_text, "</event></trace><x a='1'>&amp;\"'\\r\\n<!--");
}

}  // namespace
}  // namespace spoor
