/*
 * Exercises the process functions in real forked children and judges them by what comes back
 * through pipes and wait statuses. RunChild serves the tests whose child prints to standard
 * output; the fork and daemon tests set up their own pipe because they need both halves of the
 * split. Each child branch ends in _exit or an exec, so no child goes on to run the remaining
 * tests.
 */
#include "common_files/ipc/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/ipc/pipe.h"

namespace CommonFiles {
namespace Ipc {
namespace {

struct Outcome {
  std::string output;
  // Stays -1 unless waitpid stores a real status.
  int status = -1;
};

// Runs `child` in a forked process whose standard output goes to a pipe;
// returns what it printed and its wait status.
Outcome RunChild(const std::function<void()>& child) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    // A body that returns or throws a std::exception ends with exit code 99; one that execs
    // successfully never gets back here.
    try {
      child();
    } catch (const std::exception& e) {
      std::string text = std::string("threw:") + e.what();
      ssize_t ignored = ::write(1, text.data(), text.size());
      (void)ignored;
    }
    ::_exit(99);
  }
  ::close(fds[1]);
  Outcome outcome;
  char buffer[4096];
  // Reading to end of file comes before waitpid: a child that fills the pipe would otherwise block
  // while the parent waits for it. End of file needs the parent's own write end closed first.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) outcome.output.append(buffer, n);
  ::close(fds[0]);
  ::waitpid(pid, &outcome.status, 0);
  return outcome;
}

TEST(UnixForkTest, ThrowsTheChildsPidInTheParent) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  try {
    unix_fork();
    // Only the child gets here; the parent has already jumped to the handler with the pid.
    const char byte = 'c';
    ssize_t ignored = ::write(fds[1], &byte, 1);
    (void)ignored;
    ::_exit(0);
  } catch (int pid) {
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    char byte = 0;
    EXPECT_EQ(::read(fds[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'c');
  }
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(UnixExecTest, ExactArgumentsAndEnvironmentFirst) {
  const Outcome args = RunChild([] { unix_exec("/bin/cat", {"/proc/self/cmdline"}, {}); });
  // The explicit length keeps the embedded zero bytes: 9 for the path with its terminator plus 19
  // for the argument with its own makes 28.
  EXPECT_EQ(args.output, std::string("/bin/cat\0/proc/self/cmdline\0", 28));

  ::setenv("HALVGARD_INHERITED", "yes", 1);
  const Outcome env = RunChild([] { unix_exec("/usr/bin/env", {}, {"X=1", "HALVGARD_INHERITED=given"}); });
  ::unsetenv("HALVGARD_INHERITED");
  // rfind with position 0 can match only at the start, so this is a prefix test: the given entries
  // must come first and in order.
  EXPECT_EQ(env.output.rfind("X=1\nHALVGARD_INHERITED=given\n", 0), 0u) << env.output;
  EXPECT_NE(env.output.find("HALVGARD_INHERITED=yes\n"), std::string::npos)
      << "the caller's environment follows";
}

TEST(UnixExecTest, ProgramsStartWithDefaultSignalsAndNoStrayDescriptors) {
  Pipe pipe;  // close-on-exec: the program must not see it
  // Taken before the fork, because the child inherits the descriptor under the same number.
  const std::string read_end = std::to_string(pipe.ReadFd());
  const Outcome outcome = RunChild([] {
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    // Two ignored signals and a blocked one give unix_exec something to undo; without them the
    // zero masks below would prove little.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
    unix_exec("/bin/sh", {"-c", "grep -E '^Sig(Ign|Blk)' /proc/self/status; ls -l /proc/self/fd"},
              {});
  });
  EXPECT_NE(outcome.output.find("SigBlk:\t0000000000000000"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("SigIgn:\t0000000000000000"), std::string::npos) << outcome.output;
  // The leading space stops a number such as 5 from matching the end of 15.
  EXPECT_EQ(outcome.output.find(" " + read_end + " -> pipe:"), std::string::npos) << read_end << outcome.output;
}

TEST(UnixExecTest, AMissingProgramThrows) {
  // The exception is thrown in the child, so RunChild carries its text back as output after
  // "threw:".
  const Outcome outcome = RunChild([] { unix_exec("/nonexistent/program", {}, {}); });
  EXPECT_NE(outcome.output.find("threw:"), std::string::npos);
  EXPECT_NE(outcome.output.find("Execve failed"), std::string::npos) << outcome.output;
}

TEST(CloseDescriptorsTest, EverythingAboveTheLastKeptGoes) {
  const Outcome outcome = RunChild([] {
    const int low = ::dup(1);       // some number above 2
    const int high = ::dup2(1, 900);  // far above it
    const bool closed = CloseDescriptorsAbove(low);
    // Checks the boundary itself: low is the last descriptor that must survive.
    const bool kept = ::fcntl(low, F_GETFD) >= 0 && ::fcntl(1, F_GETFD) >= 0;
    const bool gone = ::fcntl(high, F_GETFD) < 0 && errno == EBADF && ::fcntl(low + 1, F_GETFD) < 0;
    const std::string line = closed && kept && gone ? "ok" : "bad";
    ssize_t ignored = ::write(1, line.data(), line.size());
    (void)ignored;
    ::_exit(0);
  });
  EXPECT_EQ(outcome.output, "ok");
}

TEST(UnixDaemonizeTest, TheChildDetachesAndTheParentGetsItsPid) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The extra process plays the launcher, so that both halves of the split can _exit without
  // ending the test itself.
  const pid_t launcher = ::fork();
  if (launcher == 0) {
    try {
      unix_daemonize();
      char cwd[64] = {};
      // A process whose session id equals its own pid leads that session, which shows that setsid
      // took effect.
      const bool ok = ::getsid(0) == ::getpid() && ::getcwd(cwd, sizeof cwd) &&
                      std::string(cwd) == "/" && ::isatty(0) == 0;
      const std::string line = std::string(ok ? "daemon ok" : "daemon bad") + "\n";
      // Standard output is /dev/null by now, so the report goes straight to the pipe.
      ssize_t ignored = ::write(fds[1], line.data(), line.size());
      (void)ignored;
      ::_exit(0);
    } catch (int pid) {
      const std::string line = "parent got " + std::to_string(pid > 0) + "\n";
      ssize_t ignored = ::write(fds[1], line.data(), line.size());
      (void)ignored;
      ::_exit(0);
    }
  }
  ::close(fds[1]);
  ::waitpid(launcher, nullptr, 0);
  std::string text;
  char buffer[256];
  // waitpid covered the launcher only; end of file also waits for the daemon, which still holds a
  // write end.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(fds[0]);
  // The two processes may write in either order, so each line is searched for separately.
  EXPECT_NE(text.find("parent got 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("daemon ok\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace Ipc
}  // namespace CommonFiles
