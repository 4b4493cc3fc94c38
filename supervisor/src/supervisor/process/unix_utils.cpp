#include "supervisor/src/supervisor/process/unix_utils.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "common_files/exception.h"
#include "supervisor/src/supervisor/process/pid_file.h"

namespace Loom {
namespace Supervisor {

void unix_socketpair(int fds[2]) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    throw CommonFiles::SystemException("socketpair failed", errno);
}

void set_sigaction(const int* signals, int count, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_NOCLDSTOP;
  for (int i = 0; i < count; ++i)
    if (::sigaction(signals[i], &action, nullptr) != 0)
      throw CommonFiles::SystemException("sigaction failed", errno);
}

namespace {
bool Exists(pid_t pid) { return ::kill(pid, 0) == 0; }
}  // namespace

bool unix_stop(pid_t pid, unsigned grace_seconds, bool kill_by_abort,
               const std::function<void()>& between_waits, unsigned probe_period_seconds,
               unsigned kill_probes) {
  ::kill(pid, SIGTERM);
  // The grace is slept a second at a time, each slice followed by the
  // callback and a probe: the SIGCHLD that should cut a long sleep short may
  // arrive before the sleep begins, and would then be lost for the whole
  // grace.
  for (unsigned left = grace_seconds; left > 0;) {
    const unsigned slice = left < 1 ? left : 1;
    const unsigned unslept = ::sleep(slice);
    left -= slice - unslept;
    if (between_waits) between_waits();
    if (!Exists(pid)) return true;
  }
  if (!Exists(pid)) return true;
  ::kill(pid, kill_by_abort ? SIGABRT : SIGKILL);
  for (unsigned probe = 0; probe < kill_probes; ++probe) {
    ::sleep(probe_period_seconds);
    if (between_waits) between_waits();
    if (!Exists(pid)) return true;
  }
  return false;
}

namespace {

int PidOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool PidSignal(int pidfd, int signal) {
  return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

// Whether the process of `pidfd` ends within `limit` (0: has ended).
bool EndsWithin(int pidfd, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ended{pidfd, POLLIN, 0};
    const int ready = ::poll(&ended, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace

ProgramStop StopProgramProcess(pid_t pid, const std::string& program,
                               std::chrono::milliseconds wait, std::chrono::milliseconds grace,
                               std::chrono::milliseconds kill_deadline) {
  if (pid <= 0) return ProgramStop::NotRunning;
  const int pidfd = PidOpen(pid);
  if (pidfd < 0) return ProgramStop::NotRunning;
  // Read after the descriptor holds the process; if that process has ended
  // since, the pid may name another one already, whose program was read.
  const std::string running = ExecutableOf(pid);
  ProgramStop outcome;
  char real[PATH_MAX];
  if (EndsWithin(pidfd, std::chrono::milliseconds(0))) {
    outcome = ProgramStop::NotRunning;
  } else if (running.empty() || !::realpath(program.c_str(), real) || running != real) {
    outcome = ProgramStop::NotTheProgram;
  } else if (EndsWithin(pidfd, wait)) {
    outcome = ProgramStop::Stopped;
  } else if (!PidSignal(pidfd, SIGTERM)) {
    outcome = errno == ESRCH ? ProgramStop::Stopped : ProgramStop::StillRunning;
  } else if (EndsWithin(pidfd, grace)) {
    outcome = ProgramStop::Stopped;
  } else {
    PidSignal(pidfd, SIGKILL);
    outcome = EndsWithin(pidfd, kill_deadline) ? ProgramStop::Stopped : ProgramStop::StillRunning;
  }
  ::close(pidfd);
  return outcome;
}

void null_func() {}

}  // namespace Supervisor
}  // namespace Loom
