// The task process manager that the rest of the main supervisor holds. It
// owns the TaskProcessManager that talks to the big watchdog and keeps at
// most one request per task process outstanding there: a request of the
// kind already outstanding joins it (every joined caller gets its result,
// first caller first); one of the other kind is held back and issued when
// the outstanding one completes. A restart issued as a stop and at once a
// start runs as stop, then start.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <vector>

#include "common_files/exception.h"
#include "common_files/mutex.h"
#include "supervisor/src/supervisor/process_manager/task_process_manager.h"

namespace Loom {
namespace Supervisor {

// Must be owned by a shared_ptr: the completions it hands to the inner
// manager hold it weakly.
//
// Threads: requests from any thread, completions from the main supervisor's
// loop through the inner manager. The mutex guards both maps; it is released
// before a request is issued to the inner manager (a send that fails at once
// completes within that call) and before callbacks run, and not taken for
// the queries or for TaskProcessFinished.
class TaskProcessManagerProxy : public ITaskProcessManager,
                                public ITaskProcessManager::INotifier,
                                public std::enable_shared_from_this<TaskProcessManagerProxy> {
 public:
  // Makes the inner manager with this proxy as its notifier (which registers
  // it on the signal bus). `notifier` is not owned.
  TaskProcessManagerProxy(ITaskProcessManager::INotifier* notifier, WatchdogInClientP watchdog);
  // Queued callbacks are not called.
  ~TaskProcessManagerProxy() override;

  // The inner manager's refusal of a request issued at once passes to the
  // caller, and the request is forgotten.
  void StartTaskProcess(TaskProcessP process, ResultCallback callback) override EXCLUDES(mutex_);
  void StopTaskProcess(TaskProcessP process, ResultCallback callback) override EXCLUDES(mutex_);
  std::vector<TaskProcessP> GetTaskProcessList() override;
  TaskProcessP GetTaskProcessById(TaskProcessID id) override;

  // From the inner manager: an end nobody asked for, passed on.
  void TaskProcessFinished(TaskProcessP process, const TaskProcessResult& result) override;

  // Completions of the requests issued to the inner manager. Throw
  // CommonFiles::Exception "Internal error" without a matching entry.
  void StartTaskProcessResult(TaskProcessP process, const TaskProcessResult& result);
  void StopTaskProcessResult(TaskProcessP process, const TaskProcessResult& result);

 private:
  typedef std::map<TaskProcessP, std::list<ResultCallback>> Requests;
  struct Completion;

  // Issue the request for `process` to the inner manager.
  void IssueStart(const TaskProcessP& process) EXCLUDES(mutex_);
  void IssueStop(const TaskProcessP& process) EXCLUDES(mutex_);
  // Issues the start (or stop) whose entry is in the map. When the inner
  // manager refuses it, the other callbacks of the entry get ExecutionError and
  // the request held back behind it goes on as after a failure; with
  // `callers_own` the entry's first callback is the caller's, which gets the
  // exception (rethrown) instead.
  void Issue(bool start, const TaskProcessP& process, bool callers_own) EXCLUDES(mutex_);
  // Takes `process`'s entry out of the start (or stop) map and runs its
  // callbacks with `result`, then issues the request held back in the other
  // map when there is one (completing it at once when it has become
  // pointless).
  void Complete(bool start, const TaskProcessP& process, const TaskProcessResult& result)
      EXCLUDES(mutex_);

  std::shared_ptr<TaskProcessManager> manager_;
  ITaskProcessManager::INotifier* notifier_;
  CommonFiles::Mutex mutex_;
  Requests start_requests_ GUARDED_BY(mutex_);
  Requests stop_requests_ GUARDED_BY(mutex_);
};

typedef std::shared_ptr<TaskProcessManagerProxy> TaskProcessManagerProxyP;

}  // namespace Supervisor
}  // namespace Loom
