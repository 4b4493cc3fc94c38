/*
 * Serialises starts and stops per task process in front of the inner manager. Each map entry is a
 * request that is either outstanding or held back behind one of the other kind, with its callers'
 * callbacks in order of arrival. Issue hands a request to the inner manager; its outcome, or a
 * refusal, leads to Complete, which answers the callers and issues what was held.
 */
#include "supervisor/src/supervisor/process_manager/task_process_manager_proxy.h"

#include <utility>

#include "common_files/exception.h"

namespace Loom {
namespace Supervisor {

namespace {

typedef CommonFiles::MutexLock Guard;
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
      notifier_(notifier) {}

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
  {
    Guard guard(mutex_);
    auto found = start_requests_.find(p);
    if (found != start_requests_.end()) {
      found->second.push_back(std::move(callback));
      return;
    }
    // The entry is made before the request is issued, because a send that fails at once reaches
    // Complete within that call, and Complete throws without an entry.
    start_requests_[p].push_back(std::move(callback));
    // A stop is outstanding, so the start only waits in its map; Complete issues it when the stop
    // is done.
    if (stop_requests_.count(p)) return;
  }
  Issue(true, p, true);
}

void TaskProcessManagerProxy::StopTaskProcess(TaskProcessP p, ResultCallback callback) {
  {
    Guard guard(mutex_);
    auto found = stop_requests_.find(p);
    if (found != stop_requests_.end()) {
      found->second.push_back(std::move(callback));
      return;
    }
    stop_requests_[p].push_back(std::move(callback));
    if (start_requests_.count(p)) return;
  }
  Issue(false, p, true);
}

void TaskProcessManagerProxy::Issue(bool start, const TaskProcessP& p, bool callers_own) {
  try {
    start ? IssueStart(p) : IssueStop(p);
  } catch (...) {
    bool waiting;
    {
      Guard guard(mutex_);
      Requests& requests = start ? start_requests_ : stop_requests_;
      auto found = requests.find(p);
      // False when Complete has already taken the entry; there is then nobody left to answer here.
      waiting = found != requests.end();
      // The caller's own callback came first into the entry it made.
      if (waiting && callers_own && !found->second.empty()) found->second.pop_front();
    }
    // Whoever joined the request meanwhile still gets an answer, and what
    // was held back behind it goes on as after a failed request.
    if (waiting) Complete(start, p, TaskProcessResult(Protocol::ErrorType::ExecutionError));
    // A held request is issued from Complete, not from its caller's own call, so its refusal is
    // delivered through the callbacks alone.
    if (callers_own) throw;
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
  Complete(true, p, result);
}

void TaskProcessManagerProxy::StopTaskProcessResult(TaskProcessP p,
                                                    const TaskProcessResult& result) {
  Complete(false, p, result);
}

void TaskProcessManagerProxy::Complete(bool start, const TaskProcessP& p,
                                       const TaskProcessResult& result) {
  std::list<ResultCallback> callbacks;
  std::list<ResultCallback> held_callbacks;
  bool issue_held = false;
  {
    Guard guard(mutex_);
    Requests& done = start ? start_requests_ : stop_requests_;
    Requests& held = start ? stop_requests_ : start_requests_;
    auto found = done.find(p);
    if (found == done.end()) CF_THROW(CommonFiles::Exception, "Internal error");
    // Taking the list and erasing the entry under one lock means a request arriving from now on
    // makes a new entry instead of joining a finished one.
    callbacks = std::move(found->second);
    done.erase(found);

    auto waiting = held.find(p);
    if (waiting != held.end()) {
      // A stop held back behind a start that failed has nothing left to
      // stop: it succeeds at once. The inner manager would refuse it.
      const bool pointless = start && p->GetState() != TaskProcessState::Started;
      if (pointless) {
        held_callbacks = std::move(waiting->second);
        held.erase(waiting);
      } else {
        // The held entry stays in its map while the callbacks run. After a stop with a start held,
        // a new stop made from a callback therefore waits behind that start.
        issue_held = true;
      }
    }
  }
  RunAll(callbacks, result);
  RunAll(held_callbacks, TaskProcessResult(Protocol::ErrorType::Ok));
  // Refused, it answers its callers after this one's (Issue).
  if (issue_held) Issue(!start, p, false);
}

}  // namespace Supervisor
}  // namespace Loom
