#include "standins/product_model.h"

#include <algorithm>
#include <ctime>

namespace Standins {

using BLIface::Protocol::ErrorType;
using Loom::Settings::TaskState;
using Loom::Settings::TaskStateReason;

namespace {

BLS::CommandError Refusal(ErrorType::Type type, const wchar_t* message) {
  return BLS::CommandError(type, message);
}

}  // namespace

ProductModel::ProductModel(Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return static_cast<long long>(::time(nullptr)); })) {
#define STANDINS_PRESET_(Name, Number, S)                         \
  AddTask(next_task_id_, L"" #Name, static_cast<TaskClassType>(Number)); \
  settings_.Name[next_task_id_ - 1] = S();
  BLIFACE_TASK_CLASSES(STANDINS_PRESET_)
#undef STANDINS_PRESET_
}

void ProductModel::AddTask(unsigned long long id, const std::wstring& name,
                           TaskClassType task_class) {
  tasks_[id] = Task{name, task_class};
  next_task_id_ = id + 1;
}

bool ProductModel::NameInUse(const std::wstring& name) const {
  for (const auto& [id, task] : tasks_)
    if (task.name == name) return true;
  return false;
}

std::vector<BLS::TaskDescription> ProductModel::Tasks() const {
  CommonFiles::MutexLock guard(mutex_);
  std::vector<BLS::TaskDescription> out;
  for (const auto& [id, task] : tasks_)
    out.emplace_back(Loom::Settings::TaskID(id), task.name, task.task_class);
  return out;
}

ConfiguratorIface::Settings::ProductSettings ProductModel::GetProductSettings() const {
  CommonFiles::MutexLock guard(mutex_);
  return product_;
}

void ProductModel::SetProductSettings(const ConfiguratorIface::Settings::ProductSettings& settings) {
  CommonFiles::MutexLock guard(mutex_);
  product_ = settings;
}

BLS::CommandError ProductModel::Rename(unsigned long long id, const std::wstring& name) {
  CommonFiles::MutexLock guard(mutex_);
  auto found = tasks_.find(id);
  if (found == tasks_.end()) return Refusal(ErrorType::InvalidTaskId, L"no such task");
  if (name.empty()) return Refusal(ErrorType::InvalidSettings, L"empty task name");
  if (found->second.name != name && NameInUse(name))
    return Refusal(ErrorType::TaskNameExists, L"task name exists");
  found->second.name = name;
  return BLS::CommandError();
}

BLS::CommandError ProductModel::Delete(unsigned long long id) {
  CommonFiles::MutexLock guard(mutex_);
  if (tasks_.find(id) == tasks_.end()) return Refusal(ErrorType::InvalidTaskId, L"no such task");
  for (const auto& [runtime_id, run] : runs_)
    if (run.persistent_id == id) return Refusal(ErrorType::OperationNotAllowed, L"task is running");
  tasks_.erase(id);
#define STANDINS_ERASE_(Name, Number, S) settings_.Name.erase(id);
  BLIFACE_TASK_CLASSES(STANDINS_ERASE_)
#undef STANDINS_ERASE_
  history_.erase(id);
  return BLS::CommandError();
}

BLS::CommandError ProductModel::Start(unsigned long long id, unsigned long long& runtime_id) {
  {
    CommonFiles::MutexLock guard(mutex_);
    if (tasks_.find(id) == tasks_.end()) return Refusal(ErrorType::InvalidTaskId, L"no such task");
    for (const auto& [rid, run] : runs_)
      if (run.persistent_id == id) return Refusal(ErrorType::TaskAlreadyStarted, L"already running");
    runtime_id = next_runtime_id_++;
    const Run& run = runs_[runtime_id] =
        Run{id, TaskState::Started, TaskState::Starting, clock_(), 0, {}};
    Queue(runtime_id, run, TaskState::Started, TaskState::Starting, TaskStateReason::User);
  }
  Deliver();
  return BLS::CommandError();
}

ProductModel::Run* ProductModel::FindRun(unsigned long long runtime_id) {
  auto found = runs_.find(runtime_id);
  return found == runs_.end() ? nullptr : &found->second;
}

void ProductModel::Queue(unsigned long long runtime_id, const Run& run, TaskState::Type state,
                         TaskState::Type previous, TaskStateReason::Type reason) {
  if (!in_time_) return;
  const Task& task = tasks_.at(run.persistent_id);
  changes_.push_back(RunChange{run.persistent_id, runtime_id, task.task_class, task.name, state,
                               previous, reason});
}

void ProductModel::Deliver() {
  CommonFiles::MutexLock lock(mutex_);
  if (delivering_) return;  // that thread hands ours out too, after its own
  delivering_ = true;
  while (!changes_.empty()) {
    const RunChange change = std::move(changes_.front());
    changes_.pop_front();
    const std::shared_ptr<IRunObserver> observer = observer_.lock();
    lock.unlock();
    if (observer) observer->OnRunChange(change);
    lock.lock();
  }
  delivering_ = false;
}

void ProductModel::EndRun(unsigned long long runtime_id, TaskStateReason::Type reason) {
  const Run& run = runs_.at(runtime_id);
  Queue(runtime_id, run, TaskState::Stopped, run.current, reason);
  BLS::TaskSessionSettings& last = history_[run.persistent_id];
  last.StartTime = run.start_time;
  last.SecondTime = clock_();
  last.State = TaskState::Stopped;
  last.StateReason = reason;
  ended_[runtime_id] = RunReport{TaskState::Stopped, reason, last.SecondTime, run.counters};
  runs_.erase(runtime_id);
}

BLS::CommandError ProductModel::Stop(unsigned long long runtime_id) {
  return Finish(runtime_id, TaskStateReason::User);
}

BLS::CommandError ProductModel::Finish(unsigned long long runtime_id, TaskStateReason::Type reason) {
  {
    CommonFiles::MutexLock guard(mutex_);
    if (!FindRun(runtime_id)) return Refusal(ErrorType::TaskNotStarted, L"no such run");
    EndRun(runtime_id, reason);
  }
  Deliver();
  return BLS::CommandError();
}

BLS::CommandError ProductModel::Move(unsigned long long runtime_id, TaskState::Type from,
                                     TaskState::Type to) {
  {
    CommonFiles::MutexLock guard(mutex_);
    Run* run = FindRun(runtime_id);
    if (!run) return Refusal(ErrorType::TaskNotStarted, L"no such run");
    if (run->current != from) return Refusal(ErrorType::OperationNotAllowed, L"not in that state");
    run->previous = from;
    run->current = to;
    Queue(runtime_id, *run, to, from, TaskStateReason::User);
  }
  Deliver();
  return BLS::CommandError();
}

BLS::CommandError ProductModel::Suspend(unsigned long long runtime_id) {
  return Move(runtime_id, TaskState::Started, TaskState::Suspended);
}

BLS::CommandError ProductModel::Resume(unsigned long long runtime_id) {
  return Move(runtime_id, TaskState::Suspended, TaskState::Started);
}

BLS::CommandError ProductModel::Runtime(unsigned long long id,
                                        BLS::RuntimeTaskDescription& out) const {
  CommonFiles::MutexLock guard(mutex_);
  for (const auto& [runtime_id, run] : runs_) {
    if (run.persistent_id != id) continue;
    const Task& task = tasks_.at(id);
    out = BLS::RuntimeTaskDescription(Loom::Settings::TaskID(id), Loom::Settings::TaskID(runtime_id),
                                      run.current, run.previous, task.name, task.task_class);
    out.StartTime = run.start_time;
    return BLS::CommandError();
  }
  return Refusal(ErrorType::InvalidTaskId, L"task is not running");
}

std::vector<BLS::RuntimeTaskDescription> ProductModel::RuntimeList() const {
  std::vector<BLS::RuntimeTaskDescription> out;
  CommonFiles::MutexLock guard(mutex_);
  for (const auto& [runtime_id, run] : runs_) {
    const Task& task = tasks_.at(run.persistent_id);
    out.emplace_back(Loom::Settings::TaskID(run.persistent_id), Loom::Settings::TaskID(runtime_id),
                     run.current, run.previous, task.name, task.task_class);
    out.back().StartTime = run.start_time;
  }
  return out;
}

BLS::CommandError ProductModel::History(unsigned long long id,
                                        BLS::HistoryTaskDescription& out) const {
  CommonFiles::MutexLock guard(mutex_);
  auto task = tasks_.find(id);
  auto last = history_.find(id);
  if (task == tasks_.end() || last == history_.end())
    return Refusal(ErrorType::InvalidTaskId, L"task has not run");
  out.TaskId = Loom::Settings::TaskID(id);
  out.Class = task->second.task_class;
  out.Run = last->second;
  return BLS::CommandError();
}

BLS::CommandError ProductModel::Progress(unsigned long long runtime_id, int& percent) {
  {
    CommonFiles::MutexLock guard(mutex_);
    Run* run = FindRun(runtime_id);
    if (!run) return Refusal(ErrorType::TaskNotStarted, L"no such run");
    if (in_time_) {
      percent = run->percent;
      return BLS::CommandError();
    }
    if (run->current == TaskState::Started)
      run->percent = std::min(100, run->percent + progress_step_);
    percent = run->percent;
    if (percent >= 100) EndRun(runtime_id, TaskStateReason::Completion);
  }
  Deliver();
  return BLS::CommandError();
}

void ProductModel::SetProgressStep(int step) {
  CommonFiles::MutexLock guard(mutex_);
  progress_step_ = step;
}

void ProductModel::SetRunObserver(std::weak_ptr<IRunObserver> observer) {
  CommonFiles::MutexLock guard(mutex_);
  in_time_ = true;
  observer_ = std::move(observer);
}

bool ProductModel::Advance(unsigned long long runtime_id, int percent, const RunCounters& counters) {
  CommonFiles::MutexLock guard(mutex_);
  Run* run = FindRun(runtime_id);
  if (!run) return false;
  run->percent = std::clamp(percent, 0, 100);
  run->counters = counters;
  return true;
}

std::optional<RunReport> ProductModel::Report(unsigned long long runtime_id) const {
  CommonFiles::MutexLock guard(mutex_);
  if (auto ended = ended_.find(runtime_id); ended != ended_.end()) return ended->second;
  auto current = runs_.find(runtime_id);
  if (current == runs_.end()) return std::nullopt;
  const Run& run = current->second;
  return RunReport{run.current, TaskStateReason::Unknown, run.start_time, run.counters};
}

}  // namespace Standins
