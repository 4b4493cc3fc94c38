// The signals of the main supervisor and its process-wide bus.
//
//   StopSupervisor       a client's Stop command, the big watchdog's
//                        StopSupervisor, or a failure of the link to it;
//                        handled by the main supervisor
//   TaskProcessStarted   the big watchdog's outcome of a task process start
//   TaskProcessFinished  the big watchdog saw a task process end
//                        (both handled by the task process manager)
//
// A raiser builds the signal as a temporary and dispatches it; a handler
// copies what it keeps.
#pragma once

#include <functional>
#include <memory>

#include "supervisor/src/supervisor/signals/operation_result.h"
#include "supervisor/src/supervisor/signals/signal_bus.h"
#include "supervisor/src/supervisor/storage/storage.h"

namespace Loom {
namespace Supervisor {

class StopSupervisor : public Loom::Signal::Signal {
 public:
  typedef std::function<void()> Callback;

  StopSupervisor() = default;
  explicit StopSupervisor(const Callback& callback) : callback_(callback) {}

  // Empty when the raiser gave none.
  const Callback& GetCallback() const { return callback_; }

 private:
  Callback callback_;
};

class TaskProcessStarted : public Loom::Signal::Signal {
 public:
  TaskProcessStarted(TaskProcessID id, const TaskProcessResult& result)
      : id_(id), result_(result) {}

  TaskProcessID GetTaskProcessId() const { return id_; }
  const TaskProcessResult& GetResult() const { return result_; }

 private:
  TaskProcessID id_;
  TaskProcessResult result_;
};

class TaskProcessFinished : public Loom::Signal::Signal {
 public:
  TaskProcessFinished(TaskProcessID id, const TaskProcessResult& result)
      : id_(id), result_(result) {}

  TaskProcessID GetTaskProcessId() const { return id_; }
  const TaskProcessResult& GetResult() const { return result_; }

 private:
  TaskProcessID id_;
  TaskProcessResult result_;
};

typedef Loom::Signal::SignalCommutator<StopSupervisor, TaskProcessFinished, TaskProcessStarted>
    SignalManager;
typedef std::shared_ptr<SignalManager> SignalManagerP;

// The one bus of the process. It is made during static initialisation, so
// every process forked from the program has its own; it is never replaced
// and lives until the process ends. Only the main supervisor registers
// handlers on it and raises signals.
const SignalManagerP& GetSignalManager();

}  // namespace Supervisor
}  // namespace Loom
