#include "supervisor/src/supervisor/process/unix_utils.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/testing/bounded_wait.h"
#include "common_files/testing/processes.h"
#include "common_files/testing/temp_folder.h"
#include "supervisor/src/supervisor/process/pid_file.h"

namespace Loom {
namespace Supervisor {
namespace {

using namespace std::chrono_literals;

void Nothing(int) {}

// SIGCHLD must interrupt the waits, as the watchdogs' handlers make it.
class UnixStopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    struct sigaction action {};
    action.sa_handler = &Nothing;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGCHLD, &action, &previous_);
  }
  void TearDown() override { ::sigaction(SIGCHLD, &previous_, nullptr); }

  // A child that ends on SIGTERM, or ignores it; returned once it has set
  // its disposition (it writes a byte on a pipe then).
  static pid_t Child(bool ignore_term) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (ignore_term) ::signal(SIGTERM, SIG_IGN);
      const char byte = 'r';
      (void)!::write(ready[1], &byte, 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ssize_t got;
    while ((got = ::read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    EXPECT_EQ(got, 1) << "the child did not say it was ready";
    return pid;
  }

  struct sigaction previous_ {};
};

TEST_F(UnixStopTest, AChildThatEndsInTheGraceGetsNoSecondSignal) {
  // Also when its SIGCHLD comes before the wait begins: the child is gone
  // long before the grace ends.
  const pid_t pid = Child(false);
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  unix_stop(pid, 30, false, [&] { ::waitpid(pid, &status, WNOHANG); });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
      << "returned when the child was reaped, not after the grace";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

TEST_F(UnixStopTest, AChildWhoseEndCameBeforeTheWaitIsNotWaitedForTheWholeGrace) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  // Once it has ended (left unreaped), its SIGCHLD has come and gone.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  int status = -1;
  const auto start = std::chrono::steady_clock::now();
  unix_stop(pid, 30, false, [&] { ::waitpid(pid, &status, WNOHANG); });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(UnixStopTest, AChildThatIgnoresTermIsKilledOrAborted) {
  struct Case {
    unsigned grace;
    bool by_abort;
    int signal;
  };
  for (const Case& k : {Case{1, false, SIGKILL}, Case{1, true, SIGABRT}, Case{0, false, SIGKILL}}) {
    SCOPED_TRACE(k.signal);
    const pid_t pid = Child(true);
    int status = 0;
    unix_stop(pid, k.grace, k.by_abort, [&] { ::waitpid(pid, &status, WNOHANG); });
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), k.signal);
  }
}

TEST_F(UnixStopTest, GivesUpWhenTheProcessOutlivesTheLastProbe) {
  // A child that nobody reaps exists after SIGKILL: the stop reports it
  // after its probes instead of waiting for ever.
  const pid_t pid = Child(true);
  int probes = 0;
  EXPECT_FALSE(unix_stop(pid, 0, false, [&] { ++probes; }, 0, 3));
  EXPECT_EQ(probes, 3);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_TRUE(unix_stop(pid, 0, false, null_func, 0, 3)) << "a process gone is stopped";
}

// A process running `program` (a copy of sleep, so that the test knows its
// file), ended on SIGTERM or not.
pid_t RunProgram(const std::string& program, bool ignore_term) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (ignore_term) ::signal(SIGTERM, SIG_IGN);  // kept across exec
    ::execl(program.c_str(), "sleep", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Until the exec is done the child runs the test program.
  CommonFiles::testing::PollUntil([&] { return ExecutableOf(pid) == program; }, "the exec");
  return pid;
}

TEST(StopProgramProcessTest, OnlyAProcessOfTheProgramIsSignalled) {
  CommonFiles::testing::TempFolder folder;
  const std::string program = std::filesystem::canonical(folder.path()).string() + "/supervisor";
  std::filesystem::copy_file("/bin/sleep", program);
  ::chmod(program.c_str(), 0755);

  // A stale pid that names another program (sleep itself) is left alone.
  const pid_t other = RunProgram(std::filesystem::canonical("/bin/sleep").string(), false);
  EXPECT_EQ(StopProgramProcess(other, program, 0ms, 5s, 5s), ProgramStop::NotTheProgram);
  EXPECT_EQ(::kill(other, 0), 0) << "still alive";
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  EXPECT_EQ(StopProgramProcess(other, program, 0ms, 5s, 5s), ProgramStop::NotRunning);

  // The program's process ends on SIGTERM, or on SIGKILL after the grace.
  for (bool ignore_term : {false, true}) {
    const pid_t pid = RunProgram(program, ignore_term);
    EXPECT_EQ(StopProgramProcess(pid, program, 0ms, ignore_term ? 0ms : 30s, 30s),
              ProgramStop::Stopped);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), ignore_term ? SIGKILL : SIGTERM);
  }
  EXPECT_EQ(StopProgramProcess(0, program, 1s, 1s, 1s), ProgramStop::NotRunning);
}

// A stop reaches the whole tree: a child that outlives its parent's end
// (it ignores SIGTERM, and its parent does not wait for it) is stopped too,
// and the stop is done only once every process of the tree has ended.
TEST(StopProgramTreeTest, EveryProcessOfTheTreeEnds) {
  CommonFiles::testing::TempFolder folder;
  const std::string program = std::filesystem::canonical(folder.path()).string() + "/supervisor";
  std::filesystem::copy_file("/bin/sh", program);
  ::chmod(program.c_str(), 0755);
  const struct {
    const char* name;
    const char* script;
    std::chrono::milliseconds grace;
  } cases[] = {
      {"the parent ends on SIGTERM, its child ignores it",
       "(trap '' TERM; exec sleep 60) & echo $! > child; wait", 200ms},
      {"every process ends on SIGTERM", "sleep 60 & echo $! > child; wait", 30s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string child_file = folder / "child";
    ::unlink(child_file.c_str());
    const pid_t root = ::fork();
    if (root == 0) {
      if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
      ::execl(program.c_str(), "sh", "-c", c.script, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    pid_t child = 0;
    CommonFiles::testing::PollUntil(
        [&] {
          std::ifstream in(child_file);
          return static_cast<bool>(in >> child) && child > 0 &&
                 ExecutableOf(child) == std::filesystem::canonical("/bin/sleep").string();
        },
        "the child");
    ASSERT_GT(child, 0);
    EXPECT_EQ(StopProgramTree(root, program, 0ms, c.grace, 30s), ProgramStop::Stopped);
    EXPECT_TRUE(CommonFiles::testing::EndsWithin(child, 0ms)) << "the child outlived the stop";
    EXPECT_TRUE(CommonFiles::testing::EndsWithin(root, 0ms));
    ::waitpid(root, nullptr, 0);
  }
  EXPECT_EQ(StopProgramTree(0, program, 1s, 1s, 1s), ProgramStop::NotRunning);
}

TEST(SetSigactionTest, ABadSignalStopsTheListAndKeepsTheEarlierHandlers) {
  struct sigaction saved_usr1 {}, saved_usr2 {};
  ::sigaction(SIGUSR1, nullptr, &saved_usr1);
  ::sigaction(SIGUSR2, nullptr, &saved_usr2);
  const int signals[] = {SIGUSR1, 12345, SIGUSR2};
  try {
    set_sigaction(signals, 3, &Nothing);
    ADD_FAILURE() << "accepted signal 12345";
  } catch (const CommonFiles::SystemException& e) {
    EXPECT_EQ(std::string(e.Description()).rfind("sigaction failed:", 0), 0u);
  }
  struct sigaction now {};
  ::sigaction(SIGUSR1, nullptr, &now);
  EXPECT_EQ(now.sa_handler, &Nothing);
  EXPECT_EQ(now.sa_flags & SA_NOCLDSTOP, SA_NOCLDSTOP);
  EXPECT_EQ(now.sa_flags & SA_RESTART, 0);
  ::sigaction(SIGUSR2, nullptr, &now);
  EXPECT_NE(now.sa_handler, &Nothing);
  ::sigaction(SIGUSR1, &saved_usr1, nullptr);
  ::sigaction(SIGUSR2, &saved_usr2, nullptr);
}

TEST(UnixSocketpairTest, TheTwoEndsTalk) {
  int fds[2];
  unix_socketpair(fds);
  ASSERT_EQ(::write(fds[0], "P", 1), 1);
  char byte = 0;
  EXPECT_EQ(::read(fds[1], &byte, 1), 1);
  EXPECT_EQ(byte, 'P');
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
