/*
 * Hands signals to the loop through flags, each stored before Notify wakes it.
 */
#include "supervisor/src/supervisor/process/unix_signals.h"

namespace Loom {
namespace Supervisor {

void UnixSignals::OnSigchild() noexcept {
  child_pending_ = true;
  Notify();
}

void UnixSignals::OnShutdown() noexcept {
  shutdown_pending_ = true;
  Notify();
}

void UnixSignals::Process() {
  // Cleared before the call, so a signal during ChildFinished raises it again.
  if (child_pending_.exchange(false)) watchdog_.ChildFinished();
  if (shutdown_pending_.exchange(false)) watchdog_.Shutdown();
}

}  // namespace Supervisor
}  // namespace Loom
