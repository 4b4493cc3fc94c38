// scan-file and rollback-av-bases from the command line, in process, against
// the stand-in product on a local socket in a temporary folder.
#include "admin_tools/console_plugin/commands/scan_handler.h"

#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/testing/standin_product.h"
#include "common_files/conv.h"
#include "bl_iface/bl_commands.h"
#include "standins/scanner.h"

namespace {

namespace VS = Vigil::Settings;
namespace C = BLIface::Commands;
using Action = VS::ODS::Action;
using console_testing::RunResult;

class ScanCommandsTest : public ::testing::Test {
 protected:
  ScanCommandsTest() {
    // The refusal texts are wide strings, and "café" can come out as UTF-8 only under a locale
    // with that encoding. The plain "C" locale has no such characters.
    std::setlocale(LC_ALL, "C.UTF-8");
    ::unsetenv("ORB_DEBUG");
  }

  // Creates the parent folders first, so a name such as "tree/sub/bad" works in an empty folder.
  // The stream is a temporary and has closed before the path is returned.
  std::string Write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(product_.folder / name).parent_path());
    std::ofstream(product_.folder / name, std::ios::binary) << text;
    return product_.folder / name;
  }
  RunResult Run(const std::vector<std::string>& args) { return product_.Run(args); }
  Standins::ScanService& Scans() { return product_.bl->Scans(); }
  // Arranges for the service to refuse `command`, so it has to be called before the run it is
  // meant for. The kind of error is the same for all callers; the message is what varies.
  void Refuse(C::Id command, const std::wstring& message) {
    Standins::Failure refusal;
    refusal.refusal = BLIface::Settings::CommandError(BLIface::Protocol::ErrorType::OperationFailed, message);
    product_.server.Script().Add(command, refusal);
  }

  console_testing::StandinProduct product_;
};

// Runs with the current directory set to `directory`, then goes back.
class InDirectory {
 public:
  explicit InDirectory(const std::string& directory) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  // Goes back even when an ASSERT leaves the test early, so the next test does not start in a
  // folder that is gone.
  ~InDirectory() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

// Each counter gets its own number so a label printed against the wrong
// counter shows; riskware is printed before infected.
TEST_F(ScanCommandsTest, ReportsTheTwelveCountersInTheirOrder) {
  VS::ScanResult scripted;
  VS::AVODSTasksStatisticsByTaskId& s = scripted.Statistics;
  // Infected is 3 and riskware 4, so the output must show 4 before 3; printing them in the order
  // of the answer would fail.
  s.ScannedObjects = 101, s.ThreatsFound = 2, s.InfectedObjects = 3, s.RiskwareObjects = 4;
  s.SuspiciousObjects = 5, s.CuredObjects = 6, s.MovedToQuarantine = 7, s.RemovedObjects = 8;
  s.NotCuredObjects = 9, s.ScanErrors = 10, s.PasswordProtectedObjects = 11;
  // The largest unsigned 64-bit number, 2^64 - 1. A counter squeezed through a signed or narrower
  // type would print something else.
  s.CorruptedObjects = 18446744073709551615ull;
  Scans().ScriptResult(scripted);
  const RunResult r = Run({"--scan-file", Write("a", "x")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Objects scanned:     101\n"
            "Threats found:       2\n"
            "Riskware found:      4\n"
            "Infected:            3\n"
            "Suspicious:          5\n"
            "Cured:               6\n"
            "Moved to quarantine: 7\n"
            "Removed:             8\n"
            "Not cured:           9\n"
            "Scan errors:         10\n"
            "Password protected:  11\n"
            "Corrupted:           18446744073709551615\n");
}

// The stand-in scans for real: folders are walked, a file holding the test
// marker is a threat; the paths sent are absolute with "." and ".."
// resolved, empty values skipped; without --action the request says Skip.
TEST_F(ScanCommandsTest, ScansTheNormalisedPathsOfTheCommandLine) {
  // The marker sits between other characters, so it must be found inside a file and not just as
  // its whole content.
  const std::string marked = "..." + std::string(Standins::kTestThreatMarker) + "...";
  Write("tree/clean", "nothing");
  Write("tree/sub/bad", marked);
  Write("tree/sub/clean2", "nothing");
  Write("one", marked);
  RunResult r;
  {
    // The inner block limits the change of directory to the run itself.
    InDirectory in(product_.folder / "tree");
    // Seen from tree, "./sub/../../tree" goes into sub, back, up to the product folder and into
    // tree again; "../one" is the file beside it. That makes three files in tree plus one, four
    // scanned, two of them marked.
    r = Run({"--scan-file", "./sub/../../tree", "", "../one"});
  }
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Objects scanned:     4\nThreats found:       2\nRiskware found:      0\n"
                       "Infected:            2\n"),
            std::string::npos)
      << r.out;
  const auto requests = Scans().ScanRequests();
  // Must be an ASSERT, as requests[0] is read next. It also shows that both paths travelled in one
  // request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Files,
            (std::vector<std::string>{product_.folder / "tree", product_.folder / "one"}));
  EXPECT_EQ(static_cast<Action::Type>(requests[0].Action), Action::Skip);
}

TEST_F(ScanCommandsTest, ActionWordsInAnyCaseWithBlanks) {
  const std::string file = Write("f", "x");
  const struct {
    const char* word;
    Action::Type action;
  } cases[] = {
      {" QUARANTINE ", Action::Quarantine}, {"Cure", Action::Cure},
      {"remove", Action::Remove},           {"\tReCommended", Action::Recommended},
      {"SKIP", Action::Skip},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const RunResult r = Run({"--action", c.word, "--scan-file", file});
    EXPECT_EQ(r.status, 0) << r.err;
    // Guards the back() below, which is undefined on an empty list.
    ASSERT_FALSE(Scans().ScanRequests().empty());
    EXPECT_EQ(static_cast<Action::Type>(Scans().ScanRequests().back().Action), c.action);
  }
}

// What the stand-in does with a threat under each action (Remove deletes the
// file, Quarantine moves it into the quarantine; the others only count).
TEST_F(ScanCommandsTest, TheStandinActsOnThreats) {
  const std::string marked(Standins::kTestThreatMarker);
  const struct {
    const char* action;
    const char* line;
    // Whether the file is still in its place after the run.
    bool kept;
  } cases[] = {
      {"remove", "Removed:             1\n", false},
      {"quarantine", "Moved to quarantine: 1\n", false},
      {"cure", "Not cured:           1\n", true},
      {"skip", "Removed:             0\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    // A new file for each action, since remove and quarantine take theirs away. The action in the
    // name also lets the last check tell which file was quarantined.
    const std::string file = Write(std::string("threat-") + c.action, marked);
    const RunResult r = Run({"--action", c.action, "--scan-file", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    EXPECT_EQ(std::filesystem::exists(file), c.kept);
  }
  // Four threats were scanned, but just the run with the quarantine action may have stored one.
  const auto quarantined = product_.quarantine->Objects();
  ASSERT_EQ(quarantined.size(), 1u);
  // The quarantine keeps the name as a wide string, so it is converted before it is compared with
  // the path.
  EXPECT_EQ(CommonFiles::conv::ConvertWString()(quarantined[0].Filename),
            product_.folder / "threat-quarantine");
}

// Argument errors end the run with status 1 before the service is asked.
TEST_F(ScanCommandsTest, ArgumentErrorsSendNothing) {
  // A file that exists, so in the rows that use it the other argument is the one at fault.
  const std::string file = Write("f", "x");
  // The second row pairs a good path with a missing one, and the good one must not be scanned
  // alone. The value of two blanks is trimmed and then refused like an empty one.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--scan-file", ""}, "Error: Empty file list\n"},
      {{"--scan-file", file, "no/such/path"},
       "Error: Couldn't access 'no/such/path': No such file or directory.\n"},
      {{"--action", "", "--scan-file", file}, "Error: Action parameter is empty.\n"},
      {{"--action", "  ", "--scan-file", file}, "Error: Action parameter is empty.\n"},
      {{"--action", "delete", "--scan-file", file},
       "Error: Invalid action value. Please choose between Cure, Remove, Recommended, Quarantine "
       "and Skip\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(Scans().ScanRequests().empty());
}

// A refusal is status 2: one path is named (as sent), several are not; the
// service's message only when it sent one.
TEST_F(ScanCommandsTest, RefusedScans) {
  const std::string a = Write("a", "x");
  const std::string b = Write("b", "x");
  // In the third row "d/../a" is typed but the message names the absolute path of a, the form in
  // which it was sent.
  const struct {
    std::vector<std::string> paths;
    std::wstring message;
    std::string err;
  } cases[] = {
      {{a, b}, L"", "Couldn't scan files\n"},
      {{a, b}, L"scanner busy", "Couldn't scan files\nDescription: scanner busy\n"},
      {{"d/../a"}, L"", "Couldn't scan file " + a + "\n"},
      {{"a"}, L"caf\u00e9 ferm\u00e9", "Couldn't scan file " + a + "\nDescription: café fermé\n"},
  };
  // The path is checked as typed before it is normalised, and the kernel can resolve "d/../a" only
  // if d exists.
  std::filesystem::create_directories(product_.folder / "d");
  InDirectory in(product_.folder.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    // Set up again for each row, as every row needs its own message.
    Refuse(C::ScanFile, c.message);
    std::vector<std::string> args{"--scan-file"};
    args.insert(args.end(), c.paths.begin(), c.paths.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(ScanCommandsTest, RollbackAVBases) {
  RunResult r = Run({"--rollback-av-bases"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  r = Run({"-R"});
  EXPECT_EQ(r.status, 0);
  // Both spellings, --rollback-av-bases and -R, must have reached the service. Silence with status
  // 0 would not prove that on its own.
  EXPECT_EQ(Scans().Rollbacks(), 2);

  // The empty message checks that no bare "Description:" line is printed.
  const struct {
    std::wstring message;
    std::string err;
  } refusals[] = {
      {L"", "Couldn't roll back the databases.\n"},
      {L"no previous bases", "Couldn't roll back the databases.\nDescription: no previous bases\n"},
  };
  for (const auto& c : refusals) {
    Refuse(C::BasesRollback, c.message);
    r = Run({"--rollback-av-bases"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
