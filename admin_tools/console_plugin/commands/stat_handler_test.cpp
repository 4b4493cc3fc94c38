// halvgard-control -S against the stand-in product's statistics task.
#include "admin_tools/console_plugin/commands/stat_handler.h"

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/testing/standin_product.h"
#include "include/vigil/time_conv.h"
#include "statistics_iface/src/statistics_protocol.h"

namespace {

namespace St = Vigil::Statistics;
using BLIface::Task::TaskClass;
using console_testing::RunResult;

// A file that cannot be opened yields an empty string rather than an error, so a missing report
// shows up as a failed comparison with the expected text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class StatisticsCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("ORB_DEBUG");
    // The locale belongs to the whole process, so it is set again before every test instead of
    // relying on what ran earlier.
    std::setlocale(LC_CTYPE, "C");
  }
  // The arguments are taken by value, so putting "-S" in front leaves the caller's vector and its
  // indices as they were.
  RunResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), "-S");
    return product.Run(args);
  }
  St::AVProductInfo Info(const wchar_t* name, const wchar_t* version, long long date) {
    St::AVProductInfo info;
    info.AVProductName = name;
    info.AVProductVersion = version;
    info.AVProductInstallationDate = date;
    return info;
  }

  console_testing::StandinProduct product;
};

TEST_F(StatisticsCommandsTest, AppInfoInEveryFormat) {
  auto replies = product.statistics->Get();
  replies.info = Info(L"Halv", L"8.0", 0);
  product.statistics->Set(replies);
  RunResult r = Run({"--app-info"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Values line up after the longest label, "Install date:", and a blank line closes the record. A
  // date of 0 is printed as "Unknown (0)" in all three formats.
  EXPECT_EQ(r.out, "Name:         Halv\nVersion:      8.0\nInstall date: Unknown (0)\n\n");

  // No report type is given here, so the format follows from the file's extension, and standard
  // output must stay empty.
  const std::string csv = product.folder / "info.csv";
  r = Run({"--app-info", "--export-report", csv});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(csv), "\"Name\",\"Version\",\"Install date\"\n\"Halv\",\"8.0\",\"Unknown (0)\"\n");

  // The upper-case, three-letter extension must select HTML just as a lower-case one would.
  const std::string html = product.folder / "info.HTM";
  r = Run({"--app-info", "--export-report", html});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string page = ReadFile(html);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(page.rfind("<!DOCTYPE HTML PUBLIC", 0), 0u);
  EXPECT_NE(page.find("<title>Statistics report</title>"), std::string::npos);
  // The row and the closing tags are matched as one string, so nothing may come between the last
  // row and the end of the table.
  EXPECT_NE(page.find("<tr><td>Halv</td><td>8.0</td><td>Unknown (0)</td></tr>\n</table>\n"
                      "</body>\n</html>\n"),
            std::string::npos);
}

TEST_F(StatisticsCommandsTest, ReportChoiceAndItsRefusals) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
    const char* starts;  // the file's first bytes ("" when no file is expected)
  };
  const std::string f = product.folder.path() + "/";
  // An explicit type wins over the extension: b.csv with "html" begins with a doctype. An
  // extension that names no format, such as .txt, needs the type option, while d.x is accepted
  // because "Csv" is given.
  const Case cases[] = {
      {{"--export-report", f + "a.txt"}, 1, "Error: The --report-type option is missing.\n", ""},
      {{"--report-type", "pdf"}, 1, "Error: The pdf value of the --report-type option is not correct.\n", ""},
      {{"--report-type", "CSV"}, 0, "", ""},  // plain text on standard output
      {{"--export-report", f + "b.csv", "--report-type", "html"}, 0, "", "<!DOCTYPE"},
      {{"--export-report", f + "c.HTML"}, 0, "", "<!DOCTYPE"},
      {{"--export-report", f + "d.x", "--report-type", "Csv"}, 0, "", "\"Name\""},
      {{"--export-report", f + "no/such/e.csv"}, 1,
       "Error: Couldn't open the " + f + "no/such/e.csv file for write.\n", ""},
  };
  for (const Case& k : cases) {
    std::vector<std::string> args{"--app-info"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    SCOPED_TRACE(args.back());
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, k.status);
    EXPECT_EQ(r.err, k.err);
    // Index 2 is the report's path because every case that expects a file lists --export-report
    // and its path first, right after "--app-info".
    if (*k.starts) {
      EXPECT_EQ(ReadFile(args[2]).rfind(k.starts, 0), 0u);
    }
    // Success without an expected file means the report went to standard output, where it is plain
    // text even though the type given was CSV.
    if (k.status == 0 && !*k.starts) {
      EXPECT_EQ(r.out.rfind("Name:", 0), 0u);
    }
  }
}

TEST_F(StatisticsCommandsTest, TypesAreCaseInsensitiveAndCheckedAfterTheTaskIsReached) {
  struct Case {
    const char* type;
    unsigned command;
    const char* first_label;
  };
  const Case cases[] = {
      {"application", 2, "Scanned objects:            0\n"},
      {"QUARANTINE", 3, "Quarantined objects:        0\n"},
      {"oas", 4, "Scanned objects:            0\n"},
      {"Ods", 5, "Scanned objects:            0\n"},
      {"backup", 6, "Backup objects:     0\n"},
      {"update", 7, "Current AV databases date:     Unknown (0)\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    const RunResult r = Run({"--get-stat", k.type});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind(k.first_label, 0), 0u) << r.out;
    EXPECT_EQ(product.statistics->Requests().back().command, k.command);
  }
  // An unknown type must be refused without a statistics request, so the count of recorded
  // requests may not grow.
  const auto before = product.statistics->Requests().size();
  const RunResult r = Run({"--get-stat", "Foo"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: The statistics type Foo is incorrect.\n");
  EXPECT_EQ(product.statistics->Requests().size(), before);
}

TEST_F(StatisticsCommandsTest, DateIntervals) {
  // A date without a time means midnight for --from and 23:59:59 for --to, so the same date in
  // both covers that entire day.
  const RunResult whole_day = Run({"--get-stat", "oas", "--from", "2020-01-02", "--to", "2020-01-02"});
  ASSERT_EQ(whole_day.status, 0) << whole_day.err;
  const auto sent = product.statistics->Requests().back();
  EXPECT_EQ(sent.begin, Vigil::StrToTime("2020-01-02 00:00:00", 0));
  EXPECT_EQ(sent.end, Vigil::StrToTime("2020-01-02 23:59:59", 0));

  // Without options the interval runs from 0 to the current time. The clock is read before the
  // run, so the end sent can only be equal or later.
  const time_t before = std::time(nullptr);
  ASSERT_EQ(Run({"--get-stat", "oas"}).status, 0);
  EXPECT_EQ(product.statistics->Requests().back().begin, 0);
  EXPECT_GE(product.statistics->Requests().back().end, before);

  const std::string future = Vigil::TimeToStr(Vigil::StrToTime("2099-01-01", 0), false);
  RunResult r = Run({"--get-stat", "oas", "--from", "2099-01-01"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: The date " + future + " is later than current date.\n");
  // The bounds lie one second apart, 00:00:00 on the 5th against 23:59:59 on the 4th, which is
  // already enough for a refusal.
  r = Run({"--top-viruses", "5", "--from", "2021-05-05", "--to", "2021-05-04"});
  EXPECT_EQ(r.err, "Error: The date 2021-05-05 00:00:00 is later than 2021-05-04 23:59:59.\n");
  r = Run({"--get-stat", "oas", "--from", "yesterday"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Error: ", 0), 0u);
}

TEST_F(StatisticsCommandsTest, TaskIdentifiers) {
  const unsigned long long ods = product.TaskOf(TaskClass::ODS);
  const unsigned long long update = product.TaskOf(TaskClass::Update);
  const std::string ods_id = std::to_string(ods), update_id = std::to_string(update);
  const char* const kOnlyOdsUpdate =
      "Warning: the --task-id option is applicable only for on-denamd scan and update tasks.\n";

  // An identifier given with an unsuitable type is only warned about: the request is still command
  // 4, as without the option.
  RunResult r = Run({"--get-stat", "OAS", "--task-id", ods_id});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, kOnlyOdsUpdate);
  EXPECT_EQ(product.statistics->Requests().back().command, 4u);

  // A malformed identifier fails first; the exact comparison also proves that the warning above
  // was not printed.
  r = Run({"--get-stat", "OAS", "--task-id", "abc"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: The task ID abc is not a correct task ID.\n") << "before any warning";

  // With an identifier, the on-demand scan request becomes command 15 instead of 5 and carries the
  // task. The date is dropped with a warning, yet the run succeeds.
  r = Run({"--get-stat", "ods", "--task-id", ods_id, "--to", "2020-01-01"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Warning: The --from and --to options are ignored when --task-id is used.\n");
  auto sent = product.statistics->Requests().back();
  EXPECT_EQ(sent.command, 15u);
  EXPECT_EQ(sent.task, ods);

  // For an update task the request is command 16 instead of 7, and --from still counts: it is
  // sent, and no warning appears.
  r = Run({"--get-stat", "Update", "--task-id", "Update", "-N", "--from", "2020-01-01"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  sent = product.statistics->Requests().back();
  EXPECT_EQ(sent.command, 16u);
  EXPECT_EQ(sent.task, update);
  EXPECT_EQ(sent.begin, Vigil::StrToTime("2020-01-01", 0));

  // A well-formed name that matches no task exits with 2, unlike the malformed identifier above,
  // which exits with 1.
  r = Run({"--get-stat", "ODS", "--task-id", "No such task", "--use-name"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Error: the task name No such task is incorrect.\n");
  EXPECT_EQ(r.out, "");

  // The identifier exists but belongs to an update task, so the class mismatch is refused with
  // status 1.
  r = Run({"--get-stat", "ODS", "--task-id", update_id});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: The task ID " + update_id +
                       " is incorrect. Specify the ID of an on-demand scan task.\n");
}

TEST_F(StatisticsCommandsTest, TopVirusesAndCleanStat) {
  RunResult r = Run({"--top-viruses", "10"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Viruses found: 0\n");
  EXPECT_EQ(product.statistics->Requests().back().segments, 10);

  auto replies = product.statistics->Get();
  // Each row needs an object of its own, since the array holds shared pointers. The count is the
  // largest unsigned 64-bit value, which a signed conversion on the way would print as -1.
  for (const wchar_t* name : {L"EICAR", L"Trojan.X"}) {
    replies.top.StatisticsArray.push_back(std::make_shared<St::AVVirusesStatistics>());
    replies.top.StatisticsArray.back()->VirusName = name;
    replies.top.StatisticsArray.back()->InfectedObjects = 18446744073709551615ULL;
  }
  product.statistics->Set(replies);
  r = Run({"--top-viruses", "2"});
  EXPECT_EQ(r.out,
            "Viruses found: 2\n"
            "Virus name:       EICAR\nInfected objects: 18446744073709551615\n\n"
            "Virus name:       Trojan.X\nInfected objects: 18446744073709551615\n\n");
  // The CSV form has no "Viruses found" line; it starts directly with the column names.
  const std::string csv = product.folder / "top.csv";
  r = Run({"--top-viruses", "2", "--export-report", csv});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(csv),
            "\"Virus name\",\"Infected objects\"\n\"EICAR\",\"18446744073709551615\"\n"
            "\"Trojan.X\",\"18446744073709551615\"\n");

  // The bad values cover trailing letters, a sign, 2^32 (one more than 32 unsigned bits hold) and
  // an empty value, which leaves two spaces in a row in the message.
  for (const char* bad : {"12abc", "-1", "4294967296", ""}) {
    SCOPED_TRACE(bad);
    r = Run({"--top-viruses", bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("Error: The specified number of top viruses ") + bad +
                         " is incorrect.\n");
  }

  r = Run({"--clean-stat"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // The replies are fetched anew because the local copy still holds the two rows set above.
  EXPECT_TRUE(product.statistics->Get().top.StatisticsArray.empty());
}

TEST_F(StatisticsCommandsTest, FailuresLeaveAnEarlierReportAndExitOne) {
  const std::string csv = product.folder / "kept.csv";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // command runs.
  std::ofstream(csv) << "earlier report\n";
  product.server.Script().Add(St::StatisticsCommand::GetProductInfo, Standins::Failure{});
  RunResult r = Run({"--app-info", "--export-report", csv});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadFile(csv), "earlier report\n");
  // The trailing dot in the pattern spares kept.csv itself and catches only files named after it
  // with a further suffix.
  for (const auto& entry : std::filesystem::directory_iterator(product.folder.path()))
    EXPECT_EQ(entry.path().filename().string().find("kept.csv."), std::string::npos)
        << "left beside the report: " << entry.path();

  product.RemoveTask(TaskClass::Statistics);
  for (const char* command : {"--app-info", "--clean-stat"}) {
    r = Run({command});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: Couldn't access the Statistics task.\n");
  }
}

}  // namespace
