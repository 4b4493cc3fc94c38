// The main supervisor's handler of what the big watchdog sends on its link:
// each message becomes a signal on the process's bus.
#pragma once

#include "supervisor/src/supervisor/protocol/watchdog_out.h"

namespace Loom {
namespace Supervisor {

// Runs on the main thread's loop; raises its signals there, synchronously.
//
//   CommandStop               nothing (no message carries it)
//   IPCCommandStopSupervisor  StopSupervisor without callback; never answered
//   IPCEventTaskStarted       TaskProcessStarted(id, type of the result)
//   IPCEventTaskFinished      TaskProcessFinished(id, type of the result)
//   OnError                   StopSupervisor without callback, whatever the code
class WatchdogOutHandlers : public IWatchdogOutAsyncHandlers {
 public:
  void CommandStop(std::function<void()> reply) override;
  void IPCCommandStopSupervisor(StopSupervisorReply reply) override;
  void IPCEventTaskFinished(const Settings::ResultData& result) override;
  void IPCEventTaskStarted(const Settings::ResultData& result) override;
  void OnError(const protocol::Error& error) override;
};

}  // namespace Supervisor
}  // namespace Loom
