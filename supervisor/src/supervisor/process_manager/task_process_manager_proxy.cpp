#include "supervisor/src/supervisor/process_manager/task_process_manager_proxy.h"

#include <utility>

namespace Loom {
namespace Supervisor {

namespace {

typedef CommonFiles::Ipc::CGuard<CommonFiles::Ipc::CMutex> Guard;
using Loom::Settings::TaskProcessState;

void RunAll(const std::list<ITaskProcessManager::ResultCallback>& callbacks,
            const TaskProcessResult& result) {
  for (const auto& callback : callbacks)
    if (callback) callback(result);
}

}  // namespace

TaskProcessManagerProxy::TaskProcessManagerProxy(ITaskProcessManager::INotifier* notifier,
                                                 WatchdogInClientP watchdog)
    : manager_(std::make_shared<TaskProcessManager>(this, std::move(watchdog))),
      notifier_(notifier),
      mutex_(CommonFiles::Ipc::CMutexAttr::Recursive) {}

TaskProcessManagerProxy::~TaskProcessManagerProxy() = default;

void TaskProcessManagerProxy::IssueStart(const TaskProcessP& p) {
  std::weak_ptr<TaskProcessManagerProxy> self = weak_from_this();
  manager_->StartTaskProcess(p, [self, p](const TaskProcessResult& result) {
    if (auto proxy = self.lock()) proxy->StartTaskProcessResult(p, result);
  });
}

void TaskProcessManagerProxy::IssueStop(const TaskProcessP& p) {
  std::weak_ptr<TaskProcessManagerProxy> self = weak_from_this();
  manager_->StopTaskProcess(p, [self, p](const TaskProcessResult& result) {
    if (auto proxy = self.lock()) proxy->StopTaskProcessResult(p, result);
  });
}

void TaskProcessManagerProxy::StartTaskProcess(TaskProcessP p, ResultCallback callback) {
  Guard guard(mutex_);
  auto found = start_requests_.find(p);
  if (found != start_requests_.end()) {
    found->second.push_back(std::move(callback));
    return;
  }
  start_requests_[p].push_back(std::move(callback));
  if (stop_requests_.count(p)) return;
  try {
    IssueStart(p);
  } catch (...) {
    // Refused: nothing is outstanding, so nothing may wait for it.
    start_requests_.erase(p);
    throw;
  }
}

void TaskProcessManagerProxy::StopTaskProcess(TaskProcessP p, ResultCallback callback) {
  Guard guard(mutex_);
  auto found = stop_requests_.find(p);
  if (found != stop_requests_.end()) {
    found->second.push_back(std::move(callback));
    return;
  }
  stop_requests_[p].push_back(std::move(callback));
  if (start_requests_.count(p)) return;
  try {
    IssueStop(p);
  } catch (...) {
    stop_requests_.erase(p);
    throw;
  }
}

std::vector<TaskProcessP> TaskProcessManagerProxy::GetTaskProcessList() {
  return manager_->GetTaskProcessList();
}

TaskProcessP TaskProcessManagerProxy::GetTaskProcessById(TaskProcessID id) {
  return manager_->GetTaskProcessById(id);
}

void TaskProcessManagerProxy::TaskProcessFinished(TaskProcessP p, const TaskProcessResult& result) {
  if (notifier_) notifier_->TaskProcessFinished(p, result);
}

void TaskProcessManagerProxy::StartTaskProcessResult(TaskProcessP p,
                                                     const TaskProcessResult& result) {
  Complete(start_requests_, stop_requests_, false, p, result);
}

void TaskProcessManagerProxy::StopTaskProcessResult(TaskProcessP p,
                                                    const TaskProcessResult& result) {
  Complete(stop_requests_, start_requests_, true, p, result);
}

void TaskProcessManagerProxy::Complete(Requests& done, Requests& held, bool held_is_start,
                                       const TaskProcessP& p, const TaskProcessResult& result) {
  std::list<ResultCallback> callbacks;
  std::list<ResultCallback> held_callbacks;
  TaskProcessResult held_result(Protocol::ErrorType::Ok);
  {
    Guard guard(mutex_);
    auto found = done.find(p);
    if (found == done.end()) CF_THROW(CommonFiles::Exception, "Internal error");
    callbacks = std::move(found->second);
    done.erase(found);

    auto waiting = held.find(p);
    if (waiting != held.end()) {
      // A stop held back behind a start that failed has nothing left to
      // stop: it succeeds at once. The inner manager would refuse it.
      const bool pointless = !held_is_start && p->GetState() != TaskProcessState::Started;
      if (!pointless) {
        try {
          held_is_start ? IssueStart(p) : IssueStop(p);
        } catch (const std::exception&) {
          // Refused: its callers still get an answer, after this one's.
          held_result = TaskProcessResult(Protocol::ErrorType::ExecutionError);
          auto refused = held.find(p);
          if (refused != held.end()) {
            held_callbacks = std::move(refused->second);
            held.erase(refused);
          }
        }
      } else {
        held_callbacks = std::move(waiting->second);
        held.erase(waiting);
      }
    }
  }
  RunAll(callbacks, result);
  RunAll(held_callbacks, held_result);
}

}  // namespace Supervisor
}  // namespace Loom
