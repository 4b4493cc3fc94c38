/*
 * Turns the listed signals into a process-wide flag and signal number, which a handler writes and
 * the static accessors read, while a scoped object swaps the signal dispositions in and out.
 */
#include "common_files/ipc/interruption.h"

#include <cassert>
#include <cerrno>
#include <cstddef>

#include "common_files/exception.h"

namespace CommonFiles {
namespace Ipc {

namespace {

std::atomic<bool> g_raised{false};
volatile sig_atomic_t g_signal = 0;
std::atomic<bool> g_installed{false};

static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler raises the flag");

void OnSignal(int number) {
  const int saved = errno;
  // Stored before the flag is raised, so code that sees the flag also finds the number.
  g_signal = number;
  g_raised.store(true);
  errno = saved;
}

}  // namespace

ScopedInterruption::ScopedInterruption() {
  [[maybe_unused]] const bool was = g_installed.exchange(true);
  assert(!was && "one ScopedInterruption at a time");
  // Cleared before the handlers go in; clearing afterwards could erase a signal that had just
  // come.
  g_raised.store(false);
  g_signal = 0;
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting call returns
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    if (::sigaction(kSignals[i], &action, &previous_[i]) == 0) continue;
    // Kept now, since the rollback calls below may change errno.
    const int error = errno;
    while (i-- > 0) ::sigaction(kSignals[i], &previous_[i], nullptr);
    g_installed.store(false);
    throw SystemException("sigaction failed", error);
  }
}

ScopedInterruption::~ScopedInterruption() {
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    ::sigaction(kSignals[i], &previous_[i], nullptr);
  g_installed.store(false);
}

const std::atomic<bool>& ScopedInterruption::Flag() { return g_raised; }

int ScopedInterruption::Signal() { return g_signal; }

}  // namespace Ipc
}  // namespace CommonFiles
