// The small watchdog in a process of its own, forked from the test, with a
// scripted stand-in big watchdog as its entry: each stand-in logs its cycle,
// whether it got the launcher start pipe and what the pid file held, then
// writes its script on the command pipe. Periods are shrunk to seconds; every
// wait has a deadline.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/ipc/pipe.h"
#include "common_files/testing/processes.h"
#include "common_files/testing/temp_folder.h"
#include "supervisor/src/supervisor/watchdog/testing/main_standin.h"
#include "supervisor/src/supervisor/watchdog/watchdog_small.h"

namespace Loom {
namespace Supervisor {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::CountCycles;
using testing::ReadFile;
using testing::ReadLines;

void Append(const std::string& path, const std::string& line) {
  std::ofstream(path, std::ios::app) << line << "\n";
}

// One stand-in big watchdog: (its client, cycle number from 0, log path).
typedef std::function<void(WatchdogSmallClient&, int, const std::string&)> BigScript;

// What one run left behind. The defaults are failing values, so a field that was never filled in
// does not pass for success.
struct SmallOutcome {
  int status = -1;
  std::vector<int> start_reports;
  std::vector<std::string> log;
  bool pid_file_left = true;
  std::string trace;
};

class WatchdogSmallTest : public ::testing::Test {
 protected:
  WatchdogSmallTest() {
    config.PidFile = tmp / "supervisor.pid";
    config.TraceFileName = tmp / "trace";
    config.TraceLevel = Loom::Settings::TraceLevel::Debug;
    times.ping_timeout = 4;
    times.stop_grace = 1;
  }

  // Forks the small watchdog, waits for its end and gathers what it left in the pipe and in tmp.
  // The pipe is made before the fork so that both processes share it.
  SmallOutcome Run(const BigScript& script) {
    auto start_pipe = std::make_shared<CommonFiles::Ipc::Pipe>();
    const std::string log_path = tmp / "log";
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      ::setpgid(0, 0);
      Args args;
      SmallEntry entry = [&](const Args&, std::shared_ptr<CommonFiles::Ipc::Pipe> pipe,
                             WatchdogSmallClient& client, bool restarted) {
        const int cycle = CountCycles(log_path);
        Append(log_path, "cycle " + std::to_string(cycle) + " restarted=" +
                             std::to_string(restarted) + " start_pipe=" +
                             std::to_string(pipe != nullptr) + " pid_file_is_parent=" +
                             std::to_string(ReadFile(config.PidFile) ==
                                            std::to_string(::getppid())));
        // A script that returns counts as a clean exit with status 0; _exit keeps the forked copy
        // from running on into its parent's code.
        script(client, cycle, log_path);
        ::_exit(0);
      };
      // An exception becomes exit status 1 here; otherwise it would unwind into the forked copy of
      // the test runner.
      try {
        WatchdogSmall small(args, entry, config, times);
        small.Run(start_pipe);
      } catch (...) {
        ::_exit(1);
      }
    }
    SmallOutcome outcome;
    auto* reports = start_pipe->GetServer();
    int status = 0;
    if (!CommonFiles::testing::ReapWithin(pid, status, std::chrono::seconds(40))) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "waited 40 s for the small watchdog to exit";
    }
    // Stand-ins that outlived their watchdog (none should) are removed.
    ::kill(-pid, SIGKILL);
    // Death by signal is stored as a negative number, for example -9 for SIGKILL, so it cannot be
    // confused with an exit status.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    try {
      // The small watchdog has been reaped by now, so its reports are already in the pipe. A
      // time-out, a short read or an exception ends the list.
      for (int value = 0; reports->TryReadOrInterupt(&value, sizeof value, 5) == sizeof value;)
        outcome.start_reports.push_back(value);
    } catch (const std::exception&) {
    }
    outcome.log = ReadLines(log_path);
    outcome.pid_file_left = std::filesystem::exists(config.PidFile);
    // Directory order is unspecified, so the joined trace suits substring checks but not checks of
    // order between files.
    for (const auto& file : std::filesystem::recursive_directory_iterator(tmp.path()))
      if (file.is_regular_file() && file.path().filename().string().find("trace") != std::string::npos)
        outcome.trace += ReadFile(file.path());
    return outcome;
  }

  CommonFiles::testing::TempFolder tmp;
  SupervisorConfig config;
  WatchdogSmallTimes times;
};

// Pings every 300 ms for `ms`.
void PingFor(WatchdogSmallClient& client, int ms) {
  // Only the sleeps are counted, so time spent in Ping comes on top: 20000 ms gives 67 pings, at
  // 0, 300 and so on up to 19800.
  for (int waited = 0; waited < ms; waited += 300) {
    client.Ping();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
}

// A script with the outcome it must produce; trace is a piece of text that has to occur somewhere
// in the collected trace.
struct SmallCase {
  const char* name;
  BigScript script;
  std::vector<int> start_reports;
  std::vector<std::string> cycles;  // the "cycle" lines
  const char* trace;
};

class WatchdogSmallCycles : public WatchdogSmallTest,
                            public ::testing::WithParamInterface<SmallCase> {};

// Only the first cycle gets the launcher start pipe; a replacement is told that it is a restart
// and gets none.
const char kFirst[] = "cycle 0 restarted=0 start_pipe=1 pid_file_is_parent=1";
const char kSecond[] = "cycle 1 restarted=1 start_pipe=0 pid_file_is_parent=1";

const SmallCase kSmallCases[] = {
    {"NoStartGivesUp", [](WatchdogSmallClient&, int, const std::string&) { ::_exit(3); },
     {kSmallStartFailed}, {kFirst}, "Supervisor start failed"},
    {"SilenceBeforeStartGivesUp",
     [](WatchdogSmallClient&, int, const std::string&) { ::pause(); },
     {kSmallStartFailed}, {kFirst}, "Ping reading error: "},
    {"CleanExitEndsIt",
     [](WatchdogSmallClient& client, int, const std::string&) {
       client.InitDone();
       ::_exit(0);
     },
     {}, {kFirst}, "WatchdogBig successfully finished, shutdown"},
    {"DeathIsReplaced",
     [](WatchdogSmallClient& client, int cycle, const std::string&) {
       // Status 5 in cycle 0 brings a replacement; status 0 in cycle 1 ends the small watchdog,
       // without which the run would never finish.
       client.InitDone();
       ::_exit(cycle == 0 ? 5 : 0);
     },
     {}, {kFirst, kSecond}, "WatchdogBig finish detected"},
    {"SilenceIsStoppedAndReplaced",
     [](WatchdogSmallClient& client, int cycle, const std::string&) {
       client.InitDone();
       // The replacement exits cleanly to end the run; only cycle 0 goes on to ignore SIGTERM and
       // fall silent.
       if (cycle == 1) ::_exit(0);
       ::signal(SIGTERM, SIG_IGN);  // so that only SIGKILL ends it
       ::pause();
     },
     {}, {kFirst, kSecond}, "child: unhandled singnal number 9"},
    {"RestartByteReplaces",
     [](WatchdogSmallClient& client, int cycle, const std::string&) {
       client.InitDone();
       if (cycle == 1) ::_exit(0);
       client.SendCommand(SmallCommand::kRestart);
       ::pause();
     },
     {}, {kFirst, kSecond}, "Restart"},
    {"ExitByteEndsIt",
     [](WatchdogSmallClient& client, int, const std::string&) {
       client.InitDone();
       client.SendCommand(SmallCommand::kExit);
       ::pause();
     },
     {}, {kFirst}, "Exit"},
    {"UnknownBytesDoNotRenewTheDeadline",
     [](WatchdogSmallClient& client, int cycle, const std::string&) {
       client.InitDone();
       if (cycle == 1) ::_exit(0);
       // A byte every 300 ms is far more frequent than the 4-second limit, so a second cycle shows
       // that traffic alone does not count as a ping.
       for (;;) {
         client.SendCommand('Z');
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
       }
     },
     {}, {kFirst, kSecond}, "Unknown command 'Z'"},
};

TEST_P(WatchdogSmallCycles, KeepsOneBigWatchdog) {
  const SmallCase& c = GetParam();
  const SmallOutcome outcome = Run(c.script);
  // Status 0 is expected in every case, even when the start failed; that failure shows only in the
  // start reports and the trace.
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.start_reports, c.start_reports);
  EXPECT_THAT(outcome.log, ElementsAreArray(c.cycles));
  EXPECT_FALSE(outcome.pid_file_left);
  EXPECT_THAT(outcome.trace, HasSubstr(c.trace));
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(All, WatchdogSmallCycles, ::testing::ValuesIn(kSmallCases),
                         [](const auto& info) { return std::string(info.param.name); });

// SIGTERM ends the whole tree: the big watchdog is stopped, the pid file
// removed, the small watchdog exits 0 without a new cycle.
TEST_F(WatchdogSmallTest, SigtermEndsTheTree) {
  const SmallOutcome outcome = Run([](WatchdogSmallClient& client, int, const std::string& log) {
    client.InitDone();
    ::kill(::getppid(), SIGTERM);
    PingFor(client, 20000);
    Append(log, "not stopped");
  });
  EXPECT_EQ(outcome.status, 0);
  EXPECT_THAT(outcome.log, ElementsAre(kFirst));
  EXPECT_FALSE(outcome.pid_file_left);
  EXPECT_THAT(outcome.trace, HasSubstr("Stop WatchdogBig"));
}

// A pid file that another service wrote meanwhile is left to it.
TEST_F(WatchdogSmallTest, LeavesAPidFileThatIsNotItsOwn) {
  const SmallOutcome outcome =
      Run([this](WatchdogSmallClient& client, int, const std::string&) {
        client.InitDone();
        // Overwritten after the small watchdog wrote its pid for this cycle. The clean exit that
        // follows starts no new cycle, which would write that pid again.
        std::ofstream(config.PidFile, std::ios::trunc) << "1";
        ::_exit(0);
      });
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.pid_file_left);
  EXPECT_EQ(ReadFile(config.PidFile), "1");
}

TEST_F(WatchdogSmallTest, UnopenablePidFileThrows) {
  // A folder cannot be opened for writing, so the constructor itself throws. Nothing is forked,
  // and the null entry is never called.
  config.PidFile = tmp.path();  // a folder
  Args args;
  EXPECT_THROW(WatchdogSmall(args, nullptr, config, times), CommonFiles::Exception);
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
