// Small Unix operations shared by the watchdogs and the entry point.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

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

// Probes after the forced stop before unix_stop gives up.
inline constexpr unsigned kKillProbes = 30;

// Sends SIGTERM, waits up to `grace_seconds` (calling `between_waits` each
// time a signal cuts the wait short and at least once a second, and
// returning as soon as the process is gone), then SIGABRT (kill_by_abort) or
// SIGKILL, then probes once every `probe_period_seconds`, `kill_probes` times
// at most, until the process no longer exists. A child still exists until it
// is reaped: the caller reaps in its SIGCHLD handler or in `between_waits`.
// Returns true once the process is gone, false when it still exists after
// the last probe (a process stuck in the kernel, a child nobody reaps): the
// caller reports it rather than waiting for ever. Throws nothing.
bool unix_stop(pid_t pid, unsigned grace_seconds, bool kill_by_abort,
               const std::function<void()>& between_waits, unsigned probe_period_seconds = 1,
               unsigned kill_probes = kKillProbes);

// How StopProgramProcess ended.
enum class ProgramStop {
  Stopped,        // the process ran `program` and has ended
  NotRunning,     // no process has that id
  NotTheProgram,  // the process runs another program: not signalled
  StillRunning,   // it ran `program` and outlived SIGTERM, SIGKILL and the deadline
  Interrupted,    // the cancel flag was raised before it ended
};

// Stops process `pid`, read from a pid file, only when it runs `program`
// (ExecutableOf is the program file's real path): a pid left by a crash may
// since name anything. The process is held by a pid descriptor from the
// check to the last signal, so a pid reused meanwhile is never signalled.
// Waits up to `wait` for it to end by itself, then SIGTERM and up to
// `grace`, then SIGKILL and up to `kill_deadline`. Throws nothing.
ProgramStop StopProgramProcess(pid_t pid, const std::string& program,
                               std::chrono::milliseconds wait, std::chrono::milliseconds grace,
                               std::chrono::milliseconds kill_deadline);

// Stops the whole process tree of `pid` (a service's first process, read
// from a pid file) when `pid` runs `program`: `pid` and every process
// whose parents lead to it, found through /proc and looked for again at
// every turn, so a child forked meanwhile (or one whose parent has ended
// since it was found) is stopped too. Each process is held by a pid
// descriptor from the moment it is found as a child of a process held so
// (its parent then checked again) to its last signal: no reused pid is
// signalled. Waits up to `wait` for the tree to end by itself, then sends
// SIGTERM to every process of it (parents first) and waits up to `grace`,
// then SIGKILL to what is left and waits up to `kill_deadline`; a process
// found in a later phase gets that phase's signal at once. Stopped only
// once every process of the tree has ended. A raised `cancel` flag (looked
// at between short waits) ends the stop with Interrupted, where it is.
// Throws nothing.
ProgramStop StopProgramTree(pid_t pid, const std::string& program, std::chrono::milliseconds wait,
                            std::chrono::milliseconds grace,
                            std::chrono::milliseconds kill_deadline,
                            const std::atomic<bool>* cancel = nullptr);

// For callers with nothing to do between waits.
void null_func();

}  // namespace Supervisor
}  // namespace Loom
