// Small Unix operations shared by the watchdogs and the entry point.
#pragma once

#include <sys/types.h>

#include <functional>

namespace Loom {
namespace Supervisor {

// A connected pair of local stream sockets (close-on-exec). Throws
// CommonFiles::SystemException "socketpair failed".
void unix_socketpair(int fds[2]);

// Installs `handler` for each signal in order, with an empty mask and
// SA_NOCLDSTOP only (interrupted calls are not restarted). The first failure
// throws CommonFiles::SystemException "sigaction failed"; the signals before
// it keep the new handler.
void set_sigaction(const int* signals, int count, void (*handler)(int));

// Sends SIGTERM, waits up to `grace_seconds` (calling `between_waits` each
// time a signal cuts the wait short and at least once a second, and
// returning as soon as the process is gone), then SIGABRT (kill_by_abort) or SIGKILL, then probes once every
// `probe_period_seconds` until the process no longer exists. A child still
// exists until it is reaped: the caller reaps in its SIGCHLD handler or in
// `between_waits`. Throws nothing.
void unix_stop(pid_t pid, unsigned grace_seconds, bool kill_by_abort,
               const std::function<void()>& between_waits, unsigned probe_period_seconds = 1);

// For callers with nothing to do between waits.
void null_func();

}  // namespace Supervisor
}  // namespace Loom
