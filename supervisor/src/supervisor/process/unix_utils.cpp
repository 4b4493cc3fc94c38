#include "supervisor/src/supervisor/process/unix_utils.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "common_files/exception.h"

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

void unix_stop(pid_t pid, unsigned grace_seconds, bool kill_by_abort,
               const std::function<void()>& between_waits, unsigned probe_period_seconds) {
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
    if (!Exists(pid)) return;
  }
  if (!Exists(pid)) return;
  ::kill(pid, kill_by_abort ? SIGABRT : SIGKILL);
  for (;;) {
    ::sleep(probe_period_seconds);
    if (between_waits) between_waits();
    if (!Exists(pid)) return;
  }
}

void null_func() {}

}  // namespace Supervisor
}  // namespace Loom
