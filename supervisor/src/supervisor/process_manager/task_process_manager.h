// The main supervisor's side of task process starts and stops: requests go
// to the big watchdog as WatchdogIn events, its answers come back as the
// TaskProcessStarted and TaskProcessFinished signals of the process-wide
// signal bus.
//
//   state     request or answer                        next      effect
//   Stopped   StartTaskProcess                         Starting  queued, event 1 sent
//   Starting  started, reason 1                        Started   callback; started list
//   Starting  started, other reason; send failed (10)  Stopped   callback
//   Started   StopTaskProcess                          Stopping  queued, event 2 sent
//   Stopping  finished (any reason); send failed (10)  Stopped   callback; out of the list
//   Started   finished, no stop queued                 Stopped   out of the list; notifier
//
// Every change is written to the registry at once. There are no time-outs
// here: the big watchdog applies them. A request whose answer never comes
// (the link went away) stays queued until the manager is destroyed.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Loom/protocol/async_client.h"
#include "common_files/exception.h"
#include "common_files/mutex.h"
#include "supervisor/src/supervisor/process_manager/task_process.h"
#include "supervisor/src/supervisor/protocol/watchdog_in.h"
#include "supervisor/src/supervisor/signals/supervisor_signals.h"

namespace Loom {
namespace Supervisor {

typedef std::shared_ptr<WatchdogIn<protocol::AsyncClient>> WatchdogInClientP;

// Must be owned by a shared_ptr: the completions of its sends hold it
// weakly, so a send that completes after the manager is gone does nothing.
//
// Threads: requests from any thread (in the system always through the
// proxy, one outstanding request per task process); signals and send
// completions on the main supervisor's loop. One mutex guards the
// queues and the started list; it is never held while a callback, the
// notifier or the watchdog client runs.
class TaskProcessManager : public ITaskProcessManager,
                           public std::enable_shared_from_this<TaskProcessManager> {
 public:
  // Registers a handler wrapper for TaskProcessFinished and
  // TaskProcessStarted on the process-wide bus. `notifier` is not owned.
  TaskProcessManager(INotifier* notifier, WatchdogInClientP watchdog);
  // Detaches the handler wrapper and drops every queued request without
  // calling its callback.
  ~TaskProcessManager() override;
  TaskProcessManager(const TaskProcessManager&) = delete;
  TaskProcessManager& operator=(const TaskProcessManager&) = delete;

  // Throws CommonFiles::Exception "StartTaskProcess() : task process is not
  // stopped" when `process` is not Stopped; nothing is queued or sent then.
  void StartTaskProcess(TaskProcessP process, ResultCallback callback) override;
  // Throws CommonFiles::Exception "StopTaskProcess() : task process is not
  // started" when `process` is not Started; nothing changes then.
  void StopTaskProcess(TaskProcessP process, ResultCallback callback) override;
  std::vector<TaskProcessP> GetTaskProcessList() override;
  TaskProcessP GetTaskProcessById(TaskProcessID id) override;

  // The bus's deliveries. A start outcome for an id that is not Starting
  // throws "Cannot find task process <id> in the start queue" to the
  // dispatcher. An end of a task process that is not in the started list is
  // only traced.
  void HandleSignal(const TaskProcessStarted& signal);
  void HandleSignal(const TaskProcessFinished& signal);

  // Completion steps, from the signals and from failed sends.
  void StartTaskProcessResult(TaskProcessP process, const TaskProcessResult& result);
  void StopTaskProcessResult(TaskProcessP process, const TaskProcessResult& result);

 private:
  typedef Loom::Signal::HandlerWrapper<TaskProcessManager, TaskProcessFinished,
                                       TaskProcessStarted>
      Wrapper;

  std::vector<TaskProcessP> started_ GUARDED_BY(mutex_);
  std::map<TaskProcessP, ResultCallback> start_queue_ GUARDED_BY(mutex_);
  std::map<TaskProcessP, ResultCallback> stop_queue_ GUARDED_BY(mutex_);
  INotifier* notifier_;
  WatchdogInClientP watchdog_;
  std::shared_ptr<Wrapper> wrapper_;
  CommonFiles::Mutex mutex_;
};

// The completions of the start and stop events: a failed send completes the
// request with reason 10 (a communication error); a delivered one waits for
// the big watchdog's answer, which comes as a signal.
void AdaptFailStartTaskCallback(const protocol::Error& error,
                                const ITaskProcessManager::ResultCallback& completion);
void AdaptFailStopTaskCallback(const protocol::Error& error,
                               const ITaskProcessManager::ResultCallback& completion);

}  // namespace Supervisor
}  // namespace Loom
