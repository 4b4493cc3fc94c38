// The big watchdog's signals: SIGCHLD and the termination signals only raise
// a flag and wake the loop through the self-pipe; the loop then reaps and
// shuts down.
#pragma once

#include <atomic>
#include <memory>

#include "libnet/signal_pipe.h"

namespace Loom {
namespace Supervisor {

// What a signal asks of the watchdog, run in its loop.
class IWatchdogSignalTarget {
 public:
  virtual ~IWatchdogSignalTarget() = default;
  virtual void ChildFinished() = 0;
  virtual void Shutdown() = 0;
};

class UnixSignals : public Net::Signal {
 public:
  UnixSignals(std::weak_ptr<Net::IPoller> poller, IWatchdogSignalTarget& watchdog)
      : Net::Signal(std::move(poller)), watchdog_(watchdog) {}

  // From signal handlers: set the flag, wake the loop; async-signal-safe,
  // errno kept, nothing thrown.
  void OnSigchild() noexcept;
  void OnShutdown() noexcept override;

  void OnSignal() override { Process(); }
  // Acts on the pending notices: a reaped child first, then a shutdown. A
  // notice that arrives meanwhile is acted on at the next call.
  void Process();

 private:
  IWatchdogSignalTarget& watchdog_;
  std::atomic<bool> shutdown_pending_{false};
  std::atomic<bool> child_pending_{false};
  static_assert(std::atomic<bool>::is_always_lock_free, "flags are set in signal handlers");
};

}  // namespace Supervisor
}  // namespace Loom
