/*
 * Implements task objects that query the service on demand, and the manager that starts, controls
 * and lists runs. Two identifiers matter: the persistent one names the configured task and is used
 * to start it and to read its run or history, while the runtime one names a single run and is used
 * for progress, stop, suspend and resume. StartTask stores the runtime identifier in the task
 * object; otherwise it is looked up at first need and cached under the object's mutex. The
 * factories at the end build task objects from service descriptions, with or without a run.
 */
#include "bl_iface/task_manager_proxy.h"

#include <utility>

namespace BLIface::Proxy {

namespace {

#define TASK_SITE BLIFACE_RAISE_SITE(TaskManagerSubsystem)

}  // namespace

// Both identifiers have the same type, so the compiler will not notice if they are swapped:
// persistent first, runtime second.
TaskImpl::TaskImpl(const Task::TaskID& persistent_id, const Task::TaskID& runtime_id,
                   const std::wstring& name, Task::TaskClass::Type task_class,
                   BLSyncClientP client)
    : persistent_id_(persistent_id),
      runtime_id_(runtime_id),
      name_(name),
      class_(task_class),
      client_(std::move(client)) {}

// Overwrites whatever is cached, so a restarted task points at its new run.
void TaskImpl::SetRuntimeTaskId(const Task::TaskID& id) {
  CommonFiles::MutexLock guard(mutex_);
  runtime_id_ = id;
}

// Once a non-null identifier is cached, it is returned without asking the service whether that run
// still exists. The method is const because the cache and its mutex are mutable.
Task::TaskID TaskImpl::GetRuntimeTaskId() const {
  {
    // The inner block ends this guard before the request, so a slow exchange does not hold up
    // other threads, and the mutex can be locked again below.
    CommonFiles::MutexLock guard(mutex_);
    if (!runtime_id_.IsNull()) return runtime_id_;
  }
  // The request runs without the lock; two threads asking at once both store
  // the service's answer.
  RuntimeTaskDescription description;
  try {
    GetRuntimeTask(description);
  } catch (const Error& e) {
    // Only this reason means that the task has no run. Other errors pass, so a null result is the
    // service's answer and not a hidden failure. The cache is not written on this path.
    if (e.Reason() != ErrorReason::InvalidTaskId) throw;
    return Task::TaskID();
  }
  const Task::TaskID found = FromWire(description.RuntimeTaskId);
  CommonFiles::MutexLock guard(mutex_);
  runtime_id_ = found;
  return found;
}

void TaskImpl::GetRuntimeTask(RuntimeTaskDescription& description) const {
  const auto site = TASK_SITE;
  Settings::Proto_RuntimeTaskDescription answer;
  Guarded(site, [&] { client_->commands.Get_Runtime_Task(ToWire(persistent_id_), answer); });
  CheckOutcome(answer.Error, site);
  description = answer.Description;
}

void TaskImpl::GetTaskHistory(HistoryTaskDescription& description) const {
  const auto site = TASK_SITE;
  Settings::Proto_HistoryTaskDescription answer;
  Guarded(site,
          [&] { client_->commands.Get_Historical_Task_Info(ToWire(persistent_id_), answer); });
  CheckOutcome(answer.Error, site);
  description = answer.Description;
}

// Tries the current run, then the history, with up to two requests. For example, if the run is
// refused and the history holds state S with start time 1000, current and previous are both S and
// the start time is 1000. If both are refused, the defaults remain: Stopped, Stopped and 0.
TaskImpl::Reading TaskImpl::ReadRun() const {
  // A refusal falls back to the history, then to Stopped; a failed exchange
  // is no answer about the task and is reported as such.
  Reading reading;
  try {
    RuntimeTaskDescription runtime;
    GetRuntimeTask(runtime);
    reading.found = true;
    reading.current = runtime.CurrentState;
    reading.previous = runtime.PreviousState;
    reading.start_time = runtime.StartTime;
    return reading;
  } catch (const Error& e) {
    // Any other reason continues with the history. Exceptions that are not an Error, such as
    // decoding errors, are not caught here and reach the caller.
    if (e.Reason() == ErrorReason::NetworkError) throw;
  }
  try {
    HistoryTaskDescription history;
    GetTaskHistory(history);
    reading.found = true;
    // The history's run supplies one state, which therefore serves as both.
    reading.current = reading.previous = history.Run.State;
    reading.start_time = history.Run.StartTime;
  } catch (const Error& e) {
    if (e.Reason() == ErrorReason::NetworkError) throw;
  }
  return reading;
}

// This getter and the next two each call ReadRun anew, so values read one after another may
// describe different moments of the task.
Loom::Settings::TaskState::Type TaskImpl::GetCurrentTaskState() const { return ReadRun().current; }

Loom::Settings::TaskState::Type TaskImpl::GetPreviousTaskState() const {
  return ReadRun().previous;
}

time_t TaskImpl::GetTaskStartTime() const { return static_cast<time_t>(ReadRun().start_time); }

int TaskImpl::GetTaskProgressPercent() {
  const auto site = TASK_SITE;
  // May send a lookup request of its own when nothing is cached; errors from it already carry
  // their reason, so it stays outside Guarded.
  const Task::TaskID runtime_id = GetRuntimeTaskId();
  // Progress belongs to a run, so a null identifier stops here, whereas SendToRun passes it on to
  // the service.
  if (runtime_id.IsNull()) site.Raise(ErrorReason::TaskNotStarted);
  Settings::Proto_TaskProgressDescription answer;
  Guarded(site, [&] { client_->commands.Get_Task_Progress_Info(ToWire(runtime_id), answer); });
  CheckOutcome(answer.Error, site);
  return answer.Percent;
}

// ---- Task manager ----

TaskManagerSync::TaskManagerSync(BLSyncClientP client) : client_(std::move(client)) {}

void TaskManagerSync::StartTask(TaskP task) {
  const auto site = TASK_SITE;
  Settings::Proto_StartTaskDescription answer;
  Guarded(site,
          [&] { client_->commands.Start_Task(ToWire(task->GetPersistentTaskId()), answer); });
  // A refused start leaves at this point, so the previously cached run identifier is kept. After
  // success the new one is stored, and a following stop needs no lookup.
  CheckOutcome(answer.Error, site);
  // Every task object of this system is a TaskImpl.
  if (auto impl = std::dynamic_pointer_cast<TaskImpl>(task))
    impl->SetRuntimeTaskId(FromWire(answer.TaskId));
}

namespace {

// The lookup of the run identifier happens before the guard: its own errors
// already carry their reason.
template <class Command>
void SendToRun(const RaiseSite& site, const TaskP& task, Command command) {
  // Can throw before any command is sent, for instance on a NetworkError during the lookup.
  const Task::TaskID runtime_id = task->GetRuntimeTaskId();
  Settings::CommandError answer;
  Guarded(site, [&] { command(ToWire(runtime_id), answer); });
  CheckOutcome(answer, site);
}

}  // namespace

// Stopping does not clear the cached identifier, so the task object goes on referring to the
// stopped run until another start replaces it.
void TaskManagerSync::StopTask(TaskP task) {
  SendToRun(TASK_SITE, task, [this](const auto& id, auto& answer) {
    client_->commands.Stop_Task(id, answer);
  });
}

void TaskManagerSync::SuspendTask(TaskP task) {
  SendToRun(TASK_SITE, task, [this](const auto& id, auto& answer) {
    client_->commands.Suspend_Task(id, answer);
  });
}

void TaskManagerSync::ResumeTask(TaskP task) {
  SendToRun(TASK_SITE, task, [this](const auto& id, auto& answer) {
    client_->commands.Resume_Task(id, answer);
  });
}

void TaskManagerSync::GetTaskList(std::vector<TaskP>& tasks) {
  const auto site = TASK_SITE;
  Settings::Proto_RuntimeTaskDescriptions answer;
  Guarded(site, [&] { client_->commands.Get_Runtime_Task_List(answer); });
  CheckOutcome(answer.Error, site);
  // These objects already carry the runtime identifier from the answer, so a non-null one can be
  // used for control or progress without a lookup.
  for (const auto& description : answer.Descriptions)
    tasks.push_back(CreateProxyRuntimeTask_(description, client_));
}

// Expects a persistent identifier: TaskImpl::GetTaskHistory sends that kind with the same command.
void TaskManagerSync::GetTaskHistoricalData(const Task::TaskID& id,
                                            Settings::HistoryTaskDescription& history) {
  const auto site = TASK_SITE;
  Settings::Proto_HistoryTaskDescription answer;
  Guarded(site, [&] { client_->commands.Get_Historical_Task_Info(ToWire(id), answer); });
  CheckOutcome(answer.Error, site);
  history = answer.Description;
}

// ---- Factories ----

TaskP CreateProxyTask(const Settings::TaskDescription& description, BLSyncClientP client) {
  // The default identifier is null, which makes the first GetRuntimeTaskId ask the service.
  return std::make_shared<TaskImpl>(FromWire(description.TaskId), Task::TaskID(),
                                    description.Name, description.Class, std::move(client));
}

TaskP CreateProxyTask_(const std::shared_ptr<Settings::TaskDescription>& description,
                       BLSyncClientP client) {
  // The pointer is dereferenced unchecked, so list entries must not be null; the same holds for
  // the runtime form below.
  return CreateProxyTask(*description, std::move(client));
}

TaskP CreateProxyRuntimeTask(Settings::RuntimeTaskDescription description, BLSyncClientP client) {
  return std::make_shared<TaskImpl>(FromWire(description.TaskId),
                                    FromWire(description.RuntimeTaskId), description.Name,
                                    description.Class, std::move(client));
}

TaskP CreateProxyRuntimeTask_(const std::shared_ptr<Settings::RuntimeTaskDescription>& description,
                              BLSyncClientP client) {
  return CreateProxyRuntimeTask(*description, std::move(client));
}

}  // namespace BLIface::Proxy
