/*
 * Runs the plain, CSV and HTML exporters over small tables and compares the text they write, then
 * checks the column names, values and formats of the statistics records. Report() drives an
 * exporter through header, rows and footer over a string stream, and Plain(), Csv() and Html()
 * differ in the factory they hand it. The tests with exact text fix LC_CTYPE through CtypeLocale
 * first, because the exporters' output depends on it. The HTML page is also parsed back with
 * libxml2 and queried by XPath.
 */
#include "statistics_iface/src/statistics_export.h"

#include <algorithm>
#include <clocale>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include "include/vigil/time_conv.h"

namespace Vigil::Statistics {
namespace {

// The process's LC_CTYPE for the life of the object.
class CtypeLocale {
 public:
  // A null name makes setlocale report the current locale without changing it. The result is
  // copied into a string because a later setlocale call may overwrite the storage it points to.
  explicit CtypeLocale(const char* name) : old_(std::setlocale(LC_CTYPE, nullptr)) {
    // A locale that is not installed gives null and leaves LC_CTYPE as it was, so a test can ask
    // ok() and skip.
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~CtypeLocale() { std::setlocale(LC_CTYPE, old_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

template <class Make>
std::string Report(Make make, const std::vector<std::wstring>& header,
                   const std::vector<std::vector<std::wstring>>& rows) {
  std::ostringstream out;
  {
    // The inner scope destroys the exporter before the stream is read, so text written as late as
    // its destructor would still be in the result.
    std::shared_ptr<IExporter> exporter = make(out);
    exporter->EmitHeader(header);
    for (const auto& row : rows) exporter->EmitRow(row);
    exporter->EmitFooter();
  }
  return out.str();
}

std::string Plain(const std::vector<std::wstring>& header,
                  const std::vector<std::vector<std::wstring>>& rows) {
  return Report([](std::ostream& o) { return CreatePlainExporter(o); }, header, rows);
}
std::string Csv(const std::vector<std::wstring>& header,
                const std::vector<std::vector<std::wstring>>& rows) {
  return Report([](std::ostream& o) { return CreateCSVExporter(o, ","); }, header, rows);
}
std::string Html(const std::vector<std::wstring>& header,
                 const std::vector<std::vector<std::wstring>>& rows,
                 const std::wstring& title = L"Statistics report") {
  return Report([&](std::ostream& o) { return CreateHTMLExporter(o, title); }, header, rows);
}

// The charset is the C library's name for the "C" locale's encoding, so comparisons with kHead
// need CtypeLocale("C") in force. It stops before the title, which varies by test.
const std::string kHead =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"\n"
    "\t\"http://www.w3.org/TR/html4/strict.dtd\">\n"
    "<html>\n<head>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ANSI_X3.4-1968\">\n";

TEST(ReportExportersTest, EveryFormatExactly) {
  CtypeLocale c("C");
  const std::vector<std::wstring> header{L"Virus name", L"Infected objects"};
  // Between them the rows hold quotes, markup, an empty item, a separator, a line break and
  // control characters. In plain text the values start at column 18: "Infected objects" has 16
  // characters, plus a colon and a blank, so "Virus name:" gets seven blanks.
  const std::vector<std::vector<std::wstring>> rows{
      {L"Say \"hi\" <&>", L"3"}, {L"", L"x,y\nz"}, {L"a\x1b]0;t\x07\x7f", L"4"}};
  // Plain text is for a terminal: control characters from outside are
  // escaped there. CSV keeps them inside its quotes, where they belong to
  // the item.
  EXPECT_EQ(Plain(header, rows),
            "Virus name:       Say \"hi\" <&>\n"
            "Infected objects: 3\n"
            "\n"
            "Virus name:       \n"
            "Infected objects: x,y\\nz\n"
            "\n"
            "Virus name:       a\\x1b]0;t\\x07\\x7f\n"
            "Infected objects: 4\n"
            "\n");
  // Every item is quoted, even an empty one, and an inner quote is doubled. The comma and the line
  // break in "x,y\nz" therefore stay part of one item.
  EXPECT_EQ(Csv(header, rows),
            "\"Virus name\",\"Infected objects\"\n"
            "\"Say \"\"hi\"\" <&>\",\"3\"\n"
            "\"\",\"x,y\nz\"\n"
            "\"a\x1b]0;t\x07\x7f\",\"4\"\n");
  // The title is escaped like the cells, "A & B" becoming "A &amp; B", while control characters
  // and the line break pass through unchanged.
  EXPECT_EQ(Html(header, rows, L"A & B"),
            kHead +
                "<title>A &amp; B</title>\n</head>\n<body>\n"
                "<table border=\"1\">\n"
                "<tr><th>Virus name</th><th>Infected objects</th></tr>\n"
                "<tr><td>Say &quot;hi&quot; &lt;&amp;&gt;</td><td>3</td></tr>\n"
                "<tr><td></td><td>x,y\nz</td></tr>\n"
                "<tr><td>a\x1b]0;t\x07\x7f</td><td>4</td></tr>\n"
                "</table>\n</body>\n</html>\n");
}

TEST(ReportExportersTest, AHeaderWithoutRows) {
  CtypeLocale c("C");
  const std::vector<std::wstring> header{L"Name"};
  // Plain text repeats the labels with each row, so without rows nothing is written at all, while
  // CSV and HTML still show the header.
  EXPECT_EQ(Plain(header, {}), "");
  EXPECT_EQ(Csv(header, {}), "\"Name\"\n");
  EXPECT_EQ(Html(header, {}), kHead +
                                  "<title>Statistics report</title>\n</head>\n<body>\n"
                                  "<table border=\"1\">\n<tr><th>Name</th></tr>\n"
                                  "</table>\n</body>\n</html>\n");
  // No columns and one empty row: the header and the row each still end their line.
  EXPECT_EQ(Csv({}, {{}}), "\n\n");
}

TEST(ReportExportersTest, TextTheLocaleCannotWrite) {
  {
    CtypeLocale c("C");
    EXPECT_EQ(Csv({L"\u00e9t\u00e9"}, {}), "\"?t?\"\n");
    // Each character the locale lacks becomes one "?", in labels and values alike. The width is 2
    // + 2 = 4, so "?:" gets two blanks and "ab:" one.
    EXPECT_EQ(Plain({L"\u00e9", L"ab"}, {{L"\u00e9", L"x"}}), "?:  ?\nab: x\n\n");
  }
  CtypeLocale utf8("C.UTF-8");
  // The "C" checks above have already run by now; a missing UTF-8 locale skips just the rest.
  if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  EXPECT_EQ(HTMLExporter::Charset(), "UTF-8");
  // A name whose multibyte form is longer than its characters keeps its
  // column aligned by characters, with at least one blank, and a longer
  // multibyte name than the widest character count never underflows.
  EXPECT_EQ(Plain({L"\u00e9\u00e9\u00e9\u00e9", L"abc"}, {{L"1", L"2"}}),
            "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9: 1\nabc:  2\n\n");
}

TEST(ReportExportersTest, AMismatchedRowIsRefused) {
  PlainExporter exporter(std::cout);
  exporter.EmitHeader({L"a", L"b"});
  // Two labels were announced and one value comes, which must throw rather than print a row with a
  // value missing.
  EXPECT_THROW(exporter.EmitRow({L"1"}), std::logic_error);
}

// Has the signature libxml2 wants for its generic error handler; the context pointer carries the
// counter and the message is ignored.
void CountError(void* count, const char*, ...) { ++*static_cast<int*>(count); }

// The page opens in a browser: libxml2's HTML parser reads it without a
// single error and finds the table where it belongs.
TEST(ReportExportersTest, TheHtmlPageIsWellFormed) {
  CtypeLocale utf8("C.UTF-8");
  if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  AVVirusesStatisticsArray top;
  // One name needs escaping and the other has letters outside ASCII, which the "C" locale would
  // turn into "?".
  for (const wchar_t* name : {L"EICAR <test> & \"friends\"", L"Trojan.\u00c5ngstr\u00f6m"}) {
    top.StatisticsArray.push_back(std::make_shared<AVVirusesStatistics>());
    top.StatisticsArray.back()->VirusName = name;
    top.StatisticsArray.back()->InfectedObjects = 4;
  }
  std::ostringstream out;
  {
    auto exporter = CreateHTMLExporter(out, L"Statistics report");
    ExportReport(top, *exporter);
  }
  const std::string page = out.str();
  int errors = 0;
  xmlSetGenericErrorFunc(&errors, CountError);
  // No encoding is passed in, so the parser has to go by the charset the page itself declares.
  htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, nullptr,
                                  HTML_PARSE_NONET);
  // Null brings back libxml2's default handler. This comes before the ASSERT, which may leave the
  // test early, so the library never keeps a pointer to the local counter.
  xmlSetGenericErrorFunc(nullptr, nullptr);
  ASSERT_NE(doc, nullptr);
  xmlXPathContextPtr xpath = xmlXPathNewContext(doc);
  // Evaluates an XPath expression as a string. libxml2 allocates both the value and the result
  // object, so the text is copied before they are freed.
  auto text = [&](const char* expression) {
    xmlXPathObjectPtr found = xmlXPathEvalExpression(BAD_CAST expression, xpath);
    xmlChar* value = xmlXPathCastToString(found);
    std::string result = reinterpret_cast<const char*>(value);
    xmlFree(value);
    xmlXPathFreeObject(found);
    return result;
  };
  EXPECT_EQ(text("string(/html/head/title)"), "Statistics report");
  // The header row and two records make 3. XPath counts from 1, so the records are tr[2] and
  // tr[3].
  EXPECT_EQ(text("count(/html/body/table/tr)"), "3");
  EXPECT_EQ(text("string(/html/body/table/tr[2]/td[1])"), "EICAR <test> & \"friends\"");
  EXPECT_EQ(text("string(/html/body/table/tr[3]/td[1])"), "Trojan.\xc3\x85ngstr\xc3\xb6m");
  xmlXPathFreeContext(xpath);
  xmlFreeDoc(doc);
  EXPECT_EQ(errors, 0) << page;
}

TEST(ReportColumnsTest, LabelsValuesAndFormats) {
  CtypeLocale c("C");
  AVProductInfo info;
  info.AVProductName = L"Halv";
  info.AVProductVersion = L"8.0";
  std::ostringstream out;
  // The temporary exporter is gone at the end of this statement, before the stream is read. The
  // install date was never set, and its zero prints as "Unknown (0)".
  ExportReport(info, *CreatePlainExporter(out));
  EXPECT_EQ(out.str(), "Name:         Halv\nVersion:      8.0\nInstall date: Unknown (0)\n\n");

  AVUpdateStatistics update;
  update.CurrentBasesState = Loom::Update::AVBasesState::Outdated;
  update.LastUpdateAVBasesDate = 1300000000;
  update.FailedUpdates = std::numeric_limits<unsigned long long>::max();
  std::vector<std::wstring> values;
  GetColumnValues(update, values);
  // The expected date comes from the narrow formatter with the same arguments, so the check does
  // not depend on the machine's time zone.
  const std::string when = Vigil::TimeToStr(1300000000, false);
  EXPECT_EQ(values, (std::vector<std::wstring>{L"Unknown (0)", std::wstring(when.begin(), when.end()),
                                               L"Outdated", L"0", L"0", L"0", L"0",
                                               L"18446744073709551615"}));
}

// The width of every report's labels (the longest name plus two) and its
// number of columns: the riskware counters of quarantine and backup have none.
TEST(ReportColumnsTest, EveryReportsWidthAndColumns) {
  struct Case {
    const char* name;
    std::vector<std::wstring> names;
    std::size_t width, columns;
  };
  // The record's type selects the names; its values play no part, so default objects do.
  auto names = [](const auto& record) {
    std::vector<std::wstring> out;
    GetColumnNames(record, out);
    return out;
  };
  const Case cases[] = {
      {"product information", names(AVProductInfo()), 14, 3},
      {"product", names(AVProductStatistics()), 28, 12},
      {"OAS", names(AVOASTasksStatistics()), 28, 12},
      {"ODS", names(AVODSTasksStatistics()), 28, 12},
      {"ODS by task", names(AVODSTasksStatisticsByTaskId()), 28, 12},
      {"quarantine", names(AVQuarantineStatistics()), 28, 11},
      {"backup", names(AVBackupStatistics()), 20, 5},
      {"update", names(AVUpdateStatistics()), 31, 8},
      {"top threats", names(AVVirusesStatistics()), 18, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.names.size(), k.columns);
    std::size_t widest = 0;
    for (const auto& n : k.names) widest = std::max(widest, n.size());
    // For product information the widest name is "Install date", 12 characters, and 12 + 2 gives
    // 14.
    EXPECT_EQ(widest + 2, k.width);
  }
  std::vector<std::wstring> quarantine;
  GetColumnNames(AVQuarantineStatistics(), quarantine);
  // Widths and counts would not notice swapped labels, so one position is pinned here and one in
  // the scan report below.
  EXPECT_EQ(quarantine[2], L"Manually saved objects");
  std::vector<std::wstring> scan;
  GetColumnNames(AVODSTasksStatistics(), scan);
  EXPECT_EQ(scan[8], L"Not cured objects");
}

TEST(ReportColumnsTest, FormattersFallBackToNumbers) {
  EXPECT_EQ(TimeToWStr(0, true), L"Unknown (0)");
  // The year of so large a time does not fit the calendar structure's int, so the plain number is
  // expected instead of a date.
  EXPECT_EQ(TimeToWStr(std::numeric_limits<long long>::max(), false),
            std::to_wstring(std::numeric_limits<long long>::max()));
  // Indexed by the state's numeric value, which ties number to name: state 2 must give "Outdated".
  const std::wstring names[] = {L"Unknown", L"UpToDate", L"Outdated", L"Archaic"};
  for (int state = 0; state < 4; ++state) {
    const std::wstring name = EnumToWStr(Loom::Settings::enum_value_wrap<Loom::Update::AVBasesState>(
        static_cast<Loom::Update::AVBasesState::Type>(state)));
    EXPECT_EQ(name, names[state]);
  }
}

}  // namespace
}  // namespace Vigil::Statistics
