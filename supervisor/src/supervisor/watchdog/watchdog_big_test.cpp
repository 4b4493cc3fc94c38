// The big watchdog in a process of its own, forked from the test, with a
// scripted stand-in main supervisor (forked by the watchdog through its main
// entry, speaking both watchdog links) and real task processes (the
// sv_task_standin program). What happened is read afterwards from the
// stand-in's log file, the launcher start pipe, the small watchdog's command
// pipe and the watchdog's exit status. Every period is shrunk to a second or
// two; every wait has a deadline. The cycle cases run on a loop clock shared
// with the forked processes: the stand-in moves it, so that pings and their
// time-out are tested without waiting for them.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common_files/ipc/pipe.h"
#include "common_files/testing/bounded_wait.h"
#include "common_files/testing/processes.h"
#include "common_files/testing/temp_folder.h"
#include "libnet/async_transport.h"
#include "libnet/local_socket.h"
#include "libnet/poll_loop.h"
#include "libnet/testing/loop_helpers.h"
#include "libnet/testing/manual_loop_clock.h"
#include "supervisor/src/supervisor/protocol/watchdog_in.h"
#include "supervisor/src/supervisor/protocol/watchdog_out.h"
#include "supervisor/src/supervisor/watchdog/testing/main_standin.h"
#include "supervisor/src/supervisor/watchdog/watchdog_big.h"

namespace Loom {
namespace Supervisor {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
namespace S = Settings;
using namespace testing;

// One cycle's script: (stand-in, cycle number from 0, restarted).
typedef std::function<void(MainStandin&, int, bool)> Script;

// The silence of the main supervisor that ends a cycle, in the tests.
constexpr int kMainPingTimeout = 4;

struct Outcome {
  int status = -1;                    // the watchdog's exit status
  std::vector<int> start_reports;     // ints read from the launcher start pipe
  std::string small_bytes;            // bytes on the small watchdog's pipe
  std::vector<std::string> log;       // the stand-ins' lines
  std::string trace;                  // the watchdog's trace files
  int cycles = 0;
};

class BigWatchdogTest : public ::testing::Test {
 protected:
  BigWatchdogTest() {
    config.TraceFileName = tmp / "trace";
    config.TraceLevel = Loom::Settings::TraceLevel::Debug;
    // Far above a start on a loaded machine; the time-out cases shrink it.
    config.StartProcessTimeout = 15;
    config.StopProcessTimeout = 1;
    times.ping_period = 1;
    times.main_ping_timeout = kMainPingTimeout;
    times.main_stop_grace = 1;
    times.task_stop_grace = 1;
    // Restarts at once; the back-off has a test of its own.
    times.restart_pause = 0;
  }

  // Runs a big watchdog in a forked process (a process group of its own)
  // until it exits; kills the group and fails after 40 s.
  Outcome Run(const Script& script, bool restarted = false, bool with_start_pipe = true) {
    auto start_pipe = std::make_shared<CommonFiles::Ipc::Pipe>();
    auto small_pipe = std::make_shared<CommonFiles::Ipc::Pipe>();
    const std::string log_path = tmp / "log";
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      ::setpgid(0, 0);
      Args args;
      WatchdogSmallClient client(small_pipe, args);
      MainEntry entry = [&](int out_fd, int in_fd, bool again) {
        const int cycle = CountCycles(log_path);
        auto* main = new MainStandin(log_path);  // lives until the process ends
        main->Log("cycle " + std::to_string(cycle) + " restarted=" + std::to_string(again));
        main->SetClock(clock ? &*clock : nullptr);
        main->Open(out_fd, in_fd);
        script(*main, cycle, again);
        main->ServeUntilStopped();
      };
      WatchdogBig watchdog(args, with_start_pipe ? start_pipe : nullptr, client, entry, config,
                           times);
      watchdog.Run(restarted);
    }
    Outcome outcome;
    auto* reports = start_pipe->GetServer();
    auto* small = small_pipe->GetServer();
    int status = 0;
    const bool ended = CommonFiles::testing::ReapWithin(pid, status, std::chrono::seconds(40));
    if (!ended) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    // Every writer is gone once the group is: read to the end of data.
    try {
      for (int value = 0; reports->TryReadOrInterupt(&value, sizeof value, 5) == sizeof value;)
        outcome.start_reports.push_back(value);
    } catch (const std::exception&) {
    }
    try {
      for (char byte; small->TryReadOrInterupt(&byte, 1, 5) == 1;) outcome.small_bytes += byte;
    } catch (const std::exception&) {
    }
    outcome.log = ReadLines(log_path);
    outcome.cycles = CountCycles(log_path);
    for (const auto& file : std::filesystem::recursive_directory_iterator(tmp.path()))
      if (file.is_regular_file() && file.path().filename().string().find("trace") != std::string::npos)
        outcome.trace += ReadFile(file.path());
    // What the stand-ins logged and the watchdog traced is all there is to
    // tell a hang from.
    if (!ended)
      ADD_FAILURE() << "waited 40 s for the big watchdog to exit; the stand-ins logged "
                    << ::testing::PrintToString(outcome.log) << "\nthe watchdog traced:\n"
                    << outcome.trace;
    return outcome;
  }

  // The lines about task process `id`.
  static std::vector<std::string> TaskLines(const Outcome& outcome, long long id) {
    std::vector<std::string> lines;
    const std::string started = "TaskStarted " + std::to_string(id) + " ";
    const std::string finished = "TaskFinished " + std::to_string(id) + " ";
    for (const auto& line : outcome.log)
      if (line.rfind(started, 0) == 0 || line.rfind(finished, 0) == 0) lines.push_back(line);
    return lines;
  }

  CommonFiles::testing::TempFolder tmp;
  SupervisorConfig config;
  WatchdogTimes times;
  // Set before Run: the watchdog's loop clock, which the stand-in moves.
  std::optional<Net::testing::SharedLoopClock> clock;
};

// ---------------------------------------------------------------- cycles

struct CycleCase {
  const char* name;
  Script script;
  std::vector<int> start_reports;
  int cycles;
  bool init_done_sent;  // 'I' on the small watchdog's pipe
  const char* trace;    // a trace text the case must produce, or ""
};

class BigWatchdogCycles : public BigWatchdogTest,
                          public ::testing::WithParamInterface<CycleCase> {};

const CycleCase kCycleCases[] = {
    {"ExitZeroAfterInitEnds", [](MainStandin& m, int, bool) { m.Init(Protocol::ErrorType::Ok); m.Exit(0); },
     {1}, 1, true, "Main supervisor has been stopped"},
    {"KilledAfterInitStartsANewCycle",
     [](MainStandin& m, int cycle, bool) {
       m.Init(Protocol::ErrorType::Ok);
       if (cycle == 0) ::raise(SIGKILL);
       m.Exit(0);
     },
     {1}, 2, true, "WatchdogBig::State: unhandled signal number 9"},
    {"NoInitResultReports123AndEnds", [](MainStandin& m, int, bool) { m.Exit(5); },
     {kNoInitResult}, 1, false, "Main supervisor has been stopped"},
    {"FailedInitIsReportedAndRestarted",
     [](MainStandin& m, int cycle, bool) {
       // The first reports a failure and is stopped (SIGTERM); the second
       // comes up and exits.
       m.Init(cycle == 0 ? Protocol::ErrorType::ExecutionError : Protocol::ErrorType::Ok);
       if (cycle == 1) m.Exit(0);
     },
     {2}, 2, true, "Supervisor initialization finished, result: 2 init"},
    {"SilenceEndsTheCycle",
     [](MainStandin& m, int cycle, bool) {
       m.Init(Protocol::ErrorType::Ok);
       if (cycle == 1) m.Exit(0);
       m.SetPinging(false);
       m.Sync();  // no ping of before is still on its way
       m.AdvanceClock(kMainPingTimeout + 1);
     },
     {1}, 2, true, "Main child ping timeout"},
    {"SilenceAndIgnoredSigtermEndInSigkill",
     [](MainStandin& m, int cycle, bool) {
       m.Init(Protocol::ErrorType::Ok);
       if (cycle == 1) m.Exit(0);
       ::signal(SIGTERM, SIG_IGN);
       m.SetPinging(false);
       m.Sync();
       m.AdvanceClock(kMainPingTimeout + 1);
     },
     {1}, 2, true, "WatchdogBig::State: unhandled signal number 9"},
    {"PingsKeepTheMainSupervisor",
     [](MainStandin& m, int, bool) {
       m.Init(Protocol::ErrorType::Ok);
       m.SetPinging(false);
       // Three times the time-out in all, never as much without a ping.
       for (int i = 0; i < 3 * kMainPingTimeout; i += kMainPingTimeout - 1) {
         m.AdvanceClock(kMainPingTimeout - 1);
         m.Ping();
       }
       m.Exit(0);
     },
     {1}, 1, true, "Recv Ping from Supervisor"},
    {"LaterInitResultWritesNothing",
     [](MainStandin& m, int, bool) {
       m.Init(Protocol::ErrorType::Ok);
       m.Init(Protocol::ErrorType::Ok);
       m.Exit(0);
     },
     {1}, 1, true, ""},
    {"SigtermStopsTheSupervisorOnce",
     [](MainStandin& m, int, bool) {
       const pid_t watchdog = ::getppid();
       m.Init(Protocol::ErrorType::Ok);
       ::kill(watchdog, SIGTERM);
       ::kill(watchdog, SIGTERM);
       // And one more while the stop is under way.
       m.WaitFor("StopSupervisor");
       ::kill(watchdog, SIGTERM);
       // Has answered StopSupervisor; exits 0.
     },
     {1}, 1, true, "Got shutdown command, wait when supervisor will be stopped"},
};

TEST_P(BigWatchdogCycles, EndsOrRestartsAsTheMainSupervisorDoes) {
  const CycleCase& c = GetParam();
  clock.emplace(1000);
  const Outcome outcome = Run(c.script);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.start_reports, c.start_reports);
  EXPECT_EQ(outcome.cycles, c.cycles) << ::testing::PrintToString(outcome.log);
  EXPECT_EQ(outcome.small_bytes.find('I') != std::string::npos, c.init_done_sent)
      << outcome.small_bytes;
  EXPECT_THAT(outcome.trace, HasSubstr(c.trace));
  int stops = 0;
  for (const auto& line : outcome.log) {
    EXPECT_THAT(line, Not(HasSubstr("TIMEOUT")));
    stops += line == "StopSupervisor";
  }
  EXPECT_LE(stops, 1);
}

INSTANTIATE_TEST_SUITE_P(All, BigWatchdogCycles, ::testing::ValuesIn(kCycleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BigWatchdogTest, EveryCycleGetsTheRestartedArgument) {
  const Outcome outcome = Run(
      [](MainStandin& m, int cycle, bool) {
        m.Init(Protocol::ErrorType::Ok);
        if (cycle == 0) ::raise(SIGKILL);
        m.Exit(0);
      },
      true);
  EXPECT_THAT(outcome.log, Contains("cycle 0 restarted=1"));
  EXPECT_THAT(outcome.log, Contains("cycle 1 restarted=1"));
}

TEST(RestartBackoffTest, DoublesAfterShortRunsUpToTheCapAndResetsAfterAStableOne) {
  RestartBackoff backoff(1, 10, 60);
  const struct {
    long ran;
    int pause;
  } steps[] = {{0, 1}, {3, 2}, {59, 4}, {1, 8}, {1, 10}, {1, 10}, {60, 0}, {2, 1}, {600, 0}};
  for (const auto& step : steps) EXPECT_EQ(backoff.Next(step.ran), step.pause) << step.ran;
  RestartBackoff none(0, 60, 60);
  EXPECT_EQ(none.Next(0), 0);
  EXPECT_EQ(none.Next(0), 0);
}

// A main supervisor that cannot start (a full disk under its registry, for
// one) is not restarted in a tight loop: each restart waits longer, up to the
// cap, and the trace says why. One that came up is replaced at once.
TEST_F(BigWatchdogTest, RestartsBackOffAndSayWhy) {
  times.restart_pause = 1;
  times.restart_pause_cap = 2;
  const Outcome outcome = Run(
      [](MainStandin& m, int cycle, bool) {
        if (cycle < 3) m.Exit(3);  // before its start report
        m.Init(Protocol::ErrorType::Ok);
        if (cycle == 3) ::raise(SIGKILL);
        m.Exit(0);
      },
      true, false);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.cycles, 5) << ::testing::PrintToString(outcome.log);
  // One line per restart: why (the link may be seen failing before the
  // exit), then the pause.
  std::vector<std::string> restarts;
  std::istringstream lines(outcome.trace);
  for (std::string line; std::getline(lines, line);)
    if (line.find("the next one starts in") != std::string::npos) restarts.push_back(line);
  ASSERT_EQ(restarts.size(), 4u) << outcome.trace;
  const char* pauses[] = {"1 s", "2 s", "2 s", "0 s"};  // the cap, then one that came up
  for (std::size_t i = 0; i < restarts.size(); ++i) {
    EXPECT_THAT(restarts[i], HasSubstr(i < 3 ? "exited with status 3" : "killed by signal 9"))
        << i;
    EXPECT_THAT(restarts[i], ::testing::EndsWith(std::string("the next one starts in ") +
                                                 pauses[i]))
        << i;
  }
}

// A big watchdog that replaces one whose main supervisor had started (no
// launcher waiting) does not end the service over a failed start: it tries
// again.
TEST_F(BigWatchdogTest, ARestartedWatchdogKeepsTrying) {
  const Outcome outcome = Run(
      [](MainStandin& m, int cycle, bool) {
        if (cycle == 0) m.Exit(3);
        m.Init(Protocol::ErrorType::Ok);
        m.Exit(0);
      },
      true, false);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.cycles, 2) << ::testing::PrintToString(outcome.log);
  EXPECT_THAT(outcome.start_reports, IsEmpty());
}

// When the big watchdog dies, its main supervisor and task processes die
// with it instead of living on as nobody's children.
TEST_F(BigWatchdogTest, ChildrenEndWithTheBigWatchdog) {
  const std::string task_pid = tmp / "task.pid";
  const Outcome outcome = Run([&](MainStandin& m, int, bool) {
    m.Init(Protocol::ErrorType::Ok);
    m.Log("main pid " + std::to_string(::getpid()));
    m.StartTask(1, {"pid:" + task_pid, "setsid", "ignore-term", "write:I", "pause"}, {},
                SV_TASK_STANDIN);
    m.WaitFor("TaskStarted 1 ");
    ::kill(::getppid(), SIGKILL);
    std::this_thread::sleep_for(std::chrono::seconds(20));
    m.Log("main outlived the watchdog");
  });
  EXPECT_EQ(outcome.status, -SIGKILL);
  EXPECT_THAT(outcome.log, Contains("TaskStarted 1 1"));
  std::vector<pid_t> orphans;
  if (!ReadFile(task_pid).empty()) orphans.push_back(std::stoi(ReadFile(task_pid)));
  for (const auto& line : outcome.log)
    if (line.rfind("main pid ", 0) == 0) orphans.push_back(std::stoi(line.substr(9)));
  ASSERT_EQ(orphans.size(), 2u) << ::testing::PrintToString(outcome.log);
  for (pid_t pid : orphans)
    EXPECT_TRUE(CommonFiles::testing::EndsWithin(pid, std::chrono::seconds(10)))
        << pid << " outlived its big watchdog";
}

TEST_F(BigWatchdogTest, PingsTheSmallWatchdog) {
  clock.emplace(1000);
  const Outcome outcome = Run([&](MainStandin& m, int, bool) {
    // The watchdog arms its ping timer after the fork, before its loop runs:
    // an answered ping shows the timer armed, so the clock moved next does
    // not go by before the timer reads it.
    m.Ping();
    m.AdvanceClock(times.ping_period);
    m.Init(Protocol::ErrorType::Ok);
    m.Exit(0);
  });
  EXPECT_THAT(outcome.small_bytes, ::testing::MatchesRegex("P+IP*"));
}

// ---------------------------------------------------------------- tasks

struct TaskCase {
  const char* name;
  std::vector<std::string> script;  // the task's arguments
  bool stop;                        // StopTask once it has started
  std::vector<std::string> expected;
  int start_timeout = 15;
  // When not 0: the case runs on a manual loop clock, moved this many
  // seconds once the start is under way.
  int advance = 0;
  std::string path = SV_TASK_STANDIN;
};

class BigWatchdogTasks : public BigWatchdogTest,
                         public ::testing::WithParamInterface<TaskCase> {};

const char kStarted[] = "TaskStarted 1 1";
const char kFinished[] = "TaskFinished 1 1";
const char kStartFailed[] = "TaskStarted 1 0 Task start failed";
const char kAbnormal[] = "TaskFinished 1 0 Task abnormal terminated";

const TaskCase kTaskCases[] = {
    {"StartedThenExitZero", {"write:I", "sleep:300"}, false, {kStarted, kFinished}},
    {"StartedThenExitThree", {"write:I", "sleep:300", "exit:3"}, false, {kStarted, kAbnormal}},
    {"StartedAndExitAtOnce", {"write:I"}, false, {kStarted, kFinished}},
    {"FailedByte", {"write:F", "pause"}, false, {kStartFailed}},
    {"UnknownByte", {"write:X", "pause"}, false, {kStartFailed}},
    {"ExitZeroBeforeReporting", {}, false, {kStartFailed}},
    {"LineEndsAreSkipped", {"hex:0d0a0d49", "sleep:300"}, false, {kStarted, kFinished}},
    {"SilenceTimesOut", {"pause"}, false, {kStartFailed}, 2, 2},
    {"SilenceAfterALineEndTimesOut", {"hex:0a", "pause"}, false, {kStartFailed}, 2, 2},
    // 4 s of progress reports, one every 0.5 s, with a time-out of 3 s.
    {"ProgressRestartsTheTimeOut",
     {"sleep:500", "write:P", "sleep:500", "write:P", "sleep:500", "write:P", "sleep:500",
      "write:P", "sleep:500", "write:P", "sleep:500", "write:P", "sleep:500", "write:P",
      "sleep:500", "write:I"},
     false,
     {kStarted, kFinished},
     3},
    {"LeftTheProcessGroup", {"setsid", "write:I", "sleep:300"}, false, {kStarted, kFinished}},
    {"Stopped", {"write:I", "pause"}, true, {kStarted, kAbnormal}},
    {"StopIgnoredThenKilled", {"ignore-term", "write:I", "pause"}, true, {kStarted, kAbnormal}},
    {"StopIgnoredOutsideTheGroup",
     {"setsid", "ignore-term", "write:I", "pause"},
     true,
     {kStarted, kAbnormal}},
};

TEST_P(BigWatchdogTasks, ReportsStartAndEndOnce) {
  const TaskCase& c = GetParam();
  config.StartProcessTimeout = c.start_timeout;
  if (c.advance) clock.emplace(1000);
  const Outcome outcome = Run([&c](MainStandin& m, int, bool) {
    m.Init(Protocol::ErrorType::Ok);
    m.StartTask(1, c.script, {}, c.path);
    if (c.advance) m.AdvanceClock(c.advance);
    m.WaitFor("TaskStarted 1 ");
    if (c.stop) m.StopTask(1);
    if (c.expected.size() == 2) m.WaitFor("TaskFinished 1 ");
    // Nothing more may come.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    m.Exit(0);
  });
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.cycles, 1) << ::testing::PrintToString(outcome.log);
  EXPECT_THAT(TaskLines(outcome, 1), ElementsAreArray(c.expected));
}

INSTANTIATE_TEST_SUITE_P(All, BigWatchdogTasks, ::testing::ValuesIn(kTaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An early end is reported as a failed start, whichever notice comes first:
// the reaping pass or the end of data on the comm pipe.
TEST_F(BigWatchdogTest, EarlyEndsAreFailedStarts) {
  const Outcome outcome = Run([](MainStandin& m, int, bool) {
    m.Init(Protocol::ErrorType::Ok);
    m.StartTask(1, {"exit:3"}, {}, SV_TASK_STANDIN);
    m.StartTask(2, {}, {}, "/nonexistent/program");
    m.WaitFor("TaskStarted 1 ");
    m.WaitFor("TaskStarted 2 ");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    m.Exit(0);
  });
  for (long long id : {1, 2}) {
    const auto lines = TaskLines(outcome, id);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(outcome.log);
    const std::string prefix = "TaskStarted " + std::to_string(id) + " 0 ";
    EXPECT_THAT(lines[0], ::testing::AnyOf(prefix + "Task start failed",
                                           prefix + "Task starting failed"));
  }
}

TEST_F(BigWatchdogTest, StopOfAnUnknownIdIsNotFound) {
  const Outcome outcome = Run([](MainStandin& m, int, bool) {
    m.Init(Protocol::ErrorType::Ok);
    m.StopTask(99);
    m.WaitFor("TaskFinished 99 ");
    m.Exit(0);
  });
  EXPECT_THAT(TaskLines(outcome, 99), ElementsAre("TaskFinished 99 12 Task is not found"));
}

TEST_F(BigWatchdogTest, TaskGetsItsArgumentsAndEnvironmentThenTheWatchdogs) {
  ::setenv("HV_WATCHDOG_OWN", "yes", 1);
  const std::string dump = tmp / "env";
  const Outcome outcome = Run([&](MainStandin& m, int, bool) {
    m.Init(Protocol::ErrorType::Ok);
    m.StartTask(1, {"env:" + dump, "write:I"}, {"TASK_ID=7", "HV_WATCHDOG_OWN=task"},
                SV_TASK_STANDIN);
    m.WaitFor("TaskFinished 1 ");
    m.Exit(0);
  });
  ::unsetenv("HV_WATCHDOG_OWN");
  const auto lines = ReadLines(dump);
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], std::string("arg ") + SV_TASK_STANDIN);
  EXPECT_EQ(lines[1], "arg env:" + dump);
  EXPECT_EQ(lines[2], "arg write:I");
  EXPECT_EQ(lines[3], "env TASK_ID=7");
  EXPECT_EQ(lines[4], "env HV_WATCHDOG_OWN=task");
  EXPECT_THAT(lines[5], ::testing::MatchesRegex("env SV_COMM_FD=[0-9]+"));
  // The watchdog's own environment follows, its entry after the task's.
  EXPECT_THAT(std::vector<std::string>(lines.begin() + 6, lines.end()),
              Contains("env HV_WATCHDOG_OWN=yes"));
  EXPECT_THAT(TaskLines(outcome, 1), ElementsAre(kStarted, kFinished));
}

// At the cycle end every task process is stopped, also one that ignores
// SIGTERM and one that left the process group, and none is left behind.
TEST_F(BigWatchdogTest, CycleEndStopsEveryTaskProcess) {
  const std::vector<std::string> pid_files = {tmp / "pid1", tmp / "pid2", tmp / "pid3"};
  const Outcome outcome = Run([&](MainStandin& m, int, bool) {
    m.Init(Protocol::ErrorType::Ok);
    m.StartTask(1, {"pid:" + pid_files[0], "write:I", "pause"}, {}, SV_TASK_STANDIN);
    m.StartTask(2, {"pid:" + pid_files[1], "ignore-term", "write:I", "pause"}, {},
                SV_TASK_STANDIN);
    m.StartTask(3, {"pid:" + pid_files[2], "setsid", "ignore-term", "write:I", "pause"},
                {}, SV_TASK_STANDIN);
    m.WaitFor("TaskStarted 1 ");
    m.WaitFor("TaskStarted 2 ");
    m.WaitFor("TaskStarted 3 ");
    m.Exit(0);
  });
  EXPECT_EQ(outcome.status, 0);
  EXPECT_THAT(outcome.trace, HasSubstr("Terminating process "));
  for (const auto& file : pid_files) {
    const pid_t pid = std::stoi(ReadFile(file));
    EXPECT_NE(::kill(pid, 0), 0) << "task process " << pid << " outlived the watchdog";
  }
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
