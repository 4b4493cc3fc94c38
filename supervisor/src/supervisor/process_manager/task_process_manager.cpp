/*
 * Carries out task process starts and stops as two-step exchanges with the watchdog. A request
 * checks and changes the state, queues its callback and sends an event; the outcome arrives later,
 * either as a failed send or as a signal, and both routes end in StartTaskProcessResult or
 * StopTaskProcessResult. Those take the callback out of its queue, which is what keeps a request
 * from being answered twice. An end with no stop queued goes to the notifier instead.
 */
#include "supervisor/src/supervisor/process_manager/task_process_manager.h"

#include <algorithm>
#include <string>

#include "common_files/exception.h"
#include "spoor/trace.h"
#include "supervisor/src/supervisor/loggers.h"

namespace Loom {
namespace Supervisor {

namespace {

typedef CommonFiles::MutexLock Guard;
using Loom::Settings::TaskProcessState;

std::string NotFound(TaskProcessID id, const char* where) {
  return "Cannot find task process " + std::to_string(id) + " in the " + where;
}

// "StartTaskProcess:(<id>) <path> Args: <arg> ... Env: <entry>:...".
std::wstring StartText(const Settings::WatchdogStartTaskData& data) {
  // Each argument brings its own trailing space and each entry a colon: id 7, path /bin/a,
  // arguments x and y and entry K=V give "StartTaskProcess:(7) /bin/a Args: x y  Env: K=V:", with
  // two spaces before Env.
  std::wstring text =
      L"StartTaskProcess:(" + std::to_wstring(data.taskProcessId) + L") " + data.path + L" Args: ";
  for (const auto& arg : data.commandLine) text += arg + L" ";
  text += L" Env: ";
  for (const auto& entry : data.environment) text += entry + L":";
  return text;
}

// Runs `completion` for a failed send only. `signature` comes from the caller, so the trace names
// the start or the stop adapter rather than this helper.
void AdaptFailCallback(const char* signature, const protocol::Error& error,
                       const ITaskProcessManager::ResultCallback& completion) {
  if (error.IsError()) {
    SPOOR_TRACE(spoor::Category<logger_process_manager>, spoor::TraceLevel::Debug)
        << signature << " " << error.Descr();
    completion(TaskProcessResult(Protocol::ErrorType::CommunicationError));
    return;
  }
  // A delivered event is not yet an outcome. Completing here would use up the queue entry that the
  // watchdog's later signal has to find.
  SPOOR_TRACE(spoor::Category<logger_process_manager>, spoor::TraceLevel::Debug) << signature << "Success";
}

}  // namespace

void AdaptFailStartTaskCallback(const protocol::Error& error,
                                const ITaskProcessManager::ResultCallback& completion) {
  AdaptFailCallback(__PRETTY_FUNCTION__, error, completion);
}

void AdaptFailStopTaskCallback(const protocol::Error& error,
                               const ITaskProcessManager::ResultCallback& completion) {
  AdaptFailCallback(__PRETTY_FUNCTION__, error, completion);
}

TaskProcessManager::TaskProcessManager(INotifier* notifier, WatchdogInClientP watchdog)
    : notifier_(notifier),
      watchdog_(std::move(watchdog)),
      wrapper_(std::make_shared<Wrapper>(this)) {
  GetSignalManager()->RegisterHandler(wrapper_);
}

// The wrapper was built on the raw this pointer, so it is shut down before the members its
// handlers use are destroyed.
TaskProcessManager::~TaskProcessManager() { wrapper_->Shutdown(); }

void TaskProcessManager::StartTaskProcess(TaskProcessP p, ResultCallback callback) {
  Settings::WatchdogStartTaskData data;
  data.taskProcessId = p->GetTaskProcessId();
  data.path = p->GetPath();
  data.commandLine = p->GetCmdLine();
  data.environment = p->GetEnv();
  {
    // The state check and the change to Starting share one lock, so of two simultaneous starts
    // only one gets past the check.
    Guard guard(mutex_);
    if (p->GetState() != TaskProcessState::Stopped)
      CF_THROW(CommonFiles::Exception, "StartTaskProcess() : task process is not stopped");
    SPOOR_TRACE(spoor::Category<logger_process_manager>, spoor::TraceLevel::Debug)
        << __PRETTY_FUNCTION__ << " : " << StartText(data);
    // Queued before the event is sent, because the outcome looks for this entry and may come
    // before the send call returns.
    start_queue_[p] = std::move(callback);
    p->SetState(TaskProcessState::Starting);
  }
  std::weak_ptr<TaskProcessManager> self = weak_from_this();
  // Holds the process strongly but the manager weakly: the TaskProcess, and with it its registry
  // row, lasts at least as long as this completion.
  ResultCallback completion = [self, p](const TaskProcessResult& result) {
    if (auto manager = self.lock()) manager->StartTaskProcessResult(p, result);
  };
  // Sent with the mutex released: a send that fails at once runs StartTaskProcessResult inside
  // this call, and that locks mutex_ itself.
  watchdog_->Events().StartTaskProcess(data, [completion](const protocol::Error& error) {
    AdaptFailStartTaskCallback(error, completion);
  });
}

void TaskProcessManager::StopTaskProcess(TaskProcessP p, ResultCallback callback) {
  SPOOR_TRACE(spoor::Category<logger_process_manager>, spoor::TraceLevel::Debug)
      << __PRETTY_FUNCTION__ << " task_process_id=" << p->GetTaskProcessId();
  Settings::TaskProcessIdData data;
  {
    Guard guard(mutex_);
    if (p->GetState() != TaskProcessState::Started)
      CF_THROW(CommonFiles::Exception, "StopTaskProcess() : task process is not started");
    data.taskProcessId = p->GetTaskProcessId();
    p->SetState(TaskProcessState::Stopping);
    // While this entry exists, a finished signal for the process counts as the answer to the stop
    // and not as an unexpected end.
    stop_queue_[p] = std::move(callback);
  }
  std::weak_ptr<TaskProcessManager> self = weak_from_this();
  ResultCallback completion = [self, p](const TaskProcessResult& result) {
    if (auto manager = self.lock()) manager->StopTaskProcessResult(p, result);
  };
  watchdog_->Events().StopTaskProcess(data, [completion](const protocol::Error& error) {
    AdaptFailStopTaskCallback(error, completion);
  });
}

std::vector<TaskProcessP> TaskProcessManager::GetTaskProcessList() {
  Guard guard(mutex_);
  // Returns a copy made under the lock, so the caller can walk it while starts and stops go on. A
  // process in Stopping is still in it.
  return started_;
}

TaskProcessP TaskProcessManager::GetTaskProcessById(TaskProcessID id) {
  Guard guard(mutex_);
  for (const auto& p : started_)
    if (p->GetTaskProcessId() == id) return p;
  CF_THROW(CommonFiles::Exception, "Cannot find task_process");
}

void TaskProcessManager::StartTaskProcessResult(TaskProcessP p, const TaskProcessResult& result) {
  // Moved out under the lock and called after it, since a callback may issue the next request on
  // this manager, which locks mutex_ again.
  ResultCallback callback;
  {
    Guard guard(mutex_);
    auto found = start_queue_.find(p);
    // A second outcome for the same start ends here, because the first one erased the entry.
    if (found == start_queue_.end())
      CF_THROW(CommonFiles::Exception, NotFound(p->GetTaskProcessId(), "start queue"));
    callback = std::move(found->second);
    start_queue_.erase(found);
    if (!result.Failed()) started_.push_back(p);
  }
  // The state is settled before the callback runs, because the proxy's callback reads it and may
  // issue a held stop at once, which is refused unless the state is Started. With a failed send
  // (reason 10) it goes back to Stopped, so the process can be started again.
  p->SetState(result.Failed() ? TaskProcessState::Stopped : TaskProcessState::Started);
  // An empty callback is allowed; calling an empty std::function would throw.
  if (callback) callback(result);
}

void TaskProcessManager::StopTaskProcessResult(TaskProcessP p, const TaskProcessResult& result) {
  ResultCallback callback;
  {
    Guard guard(mutex_);
    auto found = stop_queue_.find(p);
    if (found == stop_queue_.end())
      CF_THROW(CommonFiles::Exception, NotFound(p->GetTaskProcessId(), "stop queue"));
    callback = std::move(found->second);
    stop_queue_.erase(found);
    // Unlike a start, the result is not consulted: with any reason the process becomes Stopped and
    // leaves the started list. The callback still receives the reason.
    p->SetState(TaskProcessState::Stopped);
    started_.erase(std::remove(started_.begin(), started_.end(), p), started_.end());
  }
  if (callback) callback(result);
}

void TaskProcessManager::HandleSignal(const TaskProcessStarted& signal) {
  const TaskProcessID id = signal.GetTaskProcessId();
  SPOOR_TRACE(spoor::Category<logger_process_manager>, spoor::TraceLevel::Debug)
      << __PRETTY_FUNCTION__ << "task_process_id=" << id
      << " reason=" << static_cast<int>(signal.GetResult().GetReason());
  TaskProcessP p;
  {
    Guard guard(mutex_);
    // The queue is keyed by pointer, so finding an id takes a scan. Copying the pointer to `p`
    // keeps the process alive once the lock is released.
    for (const auto& [queued, callback] : start_queue_)
      if (queued->GetTaskProcessId() == id) {
        p = queued;
        break;
      }
    if (!p) CF_THROW(CommonFiles::Exception, NotFound(id, "start queue"));
  }
  SPOOR_TRACE(spoor::Category<logger_process_manager>, spoor::TraceLevel::Debug)
      << "TaskProcess " << id << " start in progress begin";
  // Called outside the block above, as it locks mutex_ and looks the entry up again.
  StartTaskProcessResult(p, signal.GetResult());
  SPOOR_TRACE(spoor::Category<logger_process_manager>, spoor::TraceLevel::Debug)
      << "TaskProcess " << id << " start in progress end";
}

void TaskProcessManager::HandleSignal(const TaskProcessFinished& signal) {
  const TaskProcessID id = signal.GetTaskProcessId();
  const TaskProcessResult& result = signal.GetResult();
  SPOOR_TRACE(spoor::Category<logger_process_manager>, spoor::TraceLevel::Debug)
      << __PRETTY_FUNCTION__ << "task_process_id=" << id
      << " reason=" << static_cast<int>(result.GetReason());
  TaskProcessP p;
  bool stop_requested = false;
  {
    Guard guard(mutex_);
    for (const auto& started : started_)
      if (started->GetTaskProcessId() == id) {
        p = started;
        break;
      }
    if (p) {
      // Decided under the same lock as the search, so a stop being queued at this moment falls
      // wholly before or wholly after this end.
      stop_requested = stop_queue_.count(p) != 0;
      // An end nobody asked for: the process is gone, so it leaves the
      // started list and is marked Stopped before its owner hears of it.
      if (!stop_requested) {
        started_.erase(std::remove(started_.begin(), started_.end(), p), started_.end());
        p->SetState(TaskProcessState::Stopped);
      }
    }
  }
  // Reached for an id that never got into the started list or has already left it; no state
  // changes and nobody is notified.
  if (!p) {
    if (result.GetReason() == Protocol::ErrorType::TaskProcessNotFound)
      SPOOR_TRACE(spoor::Category<logger_process_manager>, spoor::TraceLevel::Debug) << "probably already stopped";
    else
      SPOOR_TRACE(spoor::Category<logger_process_manager>, spoor::TraceLevel::Debug)
          << NotFound(id, "process queue");
    return;
  }
  SPOOR_TRACE(spoor::Category<logger_process_manager>, spoor::TraceLevel::Debug)
      << "TaskProcess " << id << " stop in progress begin";
  bool notify = !stop_requested;
  if (stop_requested) {
    // The lock was released after the check, so another completion may have taken the stop entry
    // meanwhile. StopTaskProcessResult then throws, and the end is reported to the notifier
    // instead.
    try {
      StopTaskProcessResult(p, result);
    } catch (const CommonFiles::Exception&) {
      notify = true;
    }
  }
  if (notify && notifier_) notifier_->TaskProcessFinished(p, result);
  SPOOR_TRACE(spoor::Category<logger_process_manager>, spoor::TraceLevel::Debug)
      << "TaskProcess " << id << " stop in progress end";
}

}  // namespace Supervisor
}  // namespace Loom
