// What ends a long wait of a command-line tool cleanly: while a
// ScopedInterruption lives, SIGINT, SIGTERM, SIGHUP and SIGQUIT only raise
// one process-wide flag (the handler saves errno and is installed without
// SA_RESTART), so the wait can end with the tool's own message and failure
// status instead of the process dying silently; the dispositions before it
// come back when it goes. The flag is lock-free, for waits that look at it
// (Net::ScopedPatience's cancel flag).
#pragma once

#include <signal.h>

#include <atomic>

namespace CommonFiles {
namespace Ipc {

class ScopedInterruption {
 public:
  // Lowers the flag and installs the handler. One object at a time in a
  // process (a second one asserts). Throws CommonFiles::SystemException
  // "sigaction failed" (what was installed is put back).
  ScopedInterruption();
  ~ScopedInterruption();
  ScopedInterruption(const ScopedInterruption&) = delete;
  ScopedInterruption& operator=(const ScopedInterruption&) = delete;

  // Raised once one of the signals came. Any thread.
  static const std::atomic<bool>& Flag();
  static bool Raised() { return Flag().load(); }
  // The last signal that came, 0 for none.
  static int Signal();

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  struct sigaction previous_[sizeof kSignals / sizeof kSignals[0]] {};
};

}  // namespace Ipc
}  // namespace CommonFiles
