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

#include "common_files/ipc_mutex.h"
#include "supervisor/src/supervisor/process_manager/task_process_manager.h"

namespace Loom {
namespace Supervisor {

// Must be owned by a shared_ptr: the completions it hands to the inner
// manager hold it weakly.
//
// Threads: requests from any thread, completions from the main supervisor's
// loop through the inner manager. The recursive mutex guards both maps and
// stays held while a request is issued to the inner manager (a completion
// that comes back within that call takes it again); it is released before
// callbacks run, and not taken for the queries or for TaskProcessFinished.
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
  void StartTaskProcess(TaskProcessP process, ResultCallback callback) override;
  void StopTaskProcess(TaskProcessP process, ResultCallback callback) override;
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

  // Under the mutex: issues the request of `kind` for `process` to the inner
  // manager.
  void IssueStart(const TaskProcessP& process);
  void IssueStop(const TaskProcessP& process);
  // Takes `process`'s entry out of `done`, and issues the request held back
  // in `held` when there is one (completing it at once when it has become
  // pointless or is refused).
  void Complete(Requests& done, Requests& held, bool held_is_start, const TaskProcessP& process,
                const TaskProcessResult& result);

  Requests start_requests_;  // guarded by mutex_
  Requests stop_requests_;   // guarded by mutex_
  std::shared_ptr<TaskProcessManager> manager_;
  ITaskProcessManager::INotifier* notifier_;
  CommonFiles::Ipc::CMutex mutex_;
};

typedef std::shared_ptr<TaskProcessManagerProxy> TaskProcessManagerProxyP;

}  // namespace Supervisor
}  // namespace Loom
