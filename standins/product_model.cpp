/*
 * Keeps configured tasks, their runs and their past in maps under one lock, and turns each command
 * into a checked change of those maps. A configuration change is made under mutex_, which is
 * released before Saved takes save_mutex_ and hands a fresh snapshot to the saver. A run change is
 * queued under mutex_ and handed out after its release, through DeliverEnded for ended runs and
 * Deliver for the observer. Persistent identifiers tie tasks_, settings_, history_ and each run
 * together, so code that adds or removes a task has to keep the first two in step.
 */
#include "standins/product_model.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <set>

#include "common_files/conv.h"

namespace Standins {

using BLIface::Protocol::ErrorType;
using Loom::Settings::TaskState;
using Loom::Settings::TaskStateReason;

namespace {

BLS::CommandError RefusedWith(ErrorType::Type type, const wchar_t* message) {
  return BLS::CommandError(type, message);
}

}  // namespace

// An empty clock falls back to the system time, so clock_ can be called without a check.
ProductModel::ProductModel(Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return static_cast<long long>(::time(nullptr)); })) {
// AddTask gets next_task_id_ by value and then moves it on by one, so next_task_id_ - 1 is the
// task just added. The first class goes in as 1, next_task_id_ becomes 2, and its default settings
// are stored under 2 - 1 = 1.
#define STANDINS_PRESET_(Name, Number, S)                         \
  AddTask(next_task_id_, L"" #Name, static_cast<TaskClassType>(Number)); \
  settings_.Name[next_task_id_ - 1] = S();
  BLIFACE_TASK_CLASSES(STANDINS_PRESET_)
#undef STANDINS_PRESET_
}

// Adds no settings: the caller has to put an entry for the same identifier in the map of the
// task's class, or Settings() leaves the task out.
void ProductModel::AddTask(unsigned long long id, const std::wstring& name,
                           TaskClassType task_class) {
  // Replaces an existing entry whole, its start rule included, which is why Replace puts the
  // schedules back afterwards.
  tasks_[id] = Task{name, task_class, {}};
  // The counter only rises, so identifiers from a file are not handed out again. With 5 next,
  // adding 9 makes it 10, while adding 2 leaves it at 5.
  next_task_id_ = std::max(next_task_id_, id + 1);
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

// The inner block ends the hold on mutex_ before Saved, which takes save_mutex_ first and mutex_
// second. The other changes of the configuration are built the same way.
BLS::CommandError ProductModel::SetProductSettings(
    const ConfiguratorIface::Settings::ProductSettings& settings) {
  {
    CommonFiles::MutexLock guard(mutex_);
    product_ = settings;
  }
  return Saved(BLS::CommandError());
}

BLS::CommandError ProductModel::Rename(unsigned long long id, const std::wstring& name) {
  {
    CommonFiles::MutexLock guard(mutex_);
    auto found = tasks_.find(id);
    if (found == tasks_.end()) return RefusedWith(ErrorType::InvalidTaskId, L"no such task");
    if (name.empty()) return RefusedWith(ErrorType::InvalidSettings, L"empty task name");
    // A task may be given the name it already has; only another task's name is a clash.
    if (found->second.name != name && NameInUse(name))
      return RefusedWith(ErrorType::TaskNameExists, L"task name exists");
    found->second.name = name;
  }
  return Saved(BLS::CommandError());
}

BLS::CommandError ProductModel::Delete(unsigned long long id) {
  {
    CommonFiles::MutexLock guard(mutex_);
    if (tasks_.find(id) == tasks_.end()) return RefusedWith(ErrorType::InvalidTaskId, L"no such task");
    // runs_ is keyed by runtime identifier, so the task's run has to be searched for. EndRun,
    // Queue and RuntimeList look up a run's task with tasks_.at, which throws if the task is gone,
    // so a task has to outlive its run.
    for (const auto& [runtime_id, run] : runs_)
      if (run.persistent_id == id)
        return RefusedWith(ErrorType::OperationNotAllowed, L"task is running");
    tasks_.erase(id);
#define STANDINS_ERASE_(Name, Number, S) settings_.Name.erase(id);
    // Erases from every class map instead of finding the right one, as erasing an absent key does
    // nothing. An entry left behind would make tasks_.at throw in Settings().
    BLIFACE_TASK_CLASSES(STANDINS_ERASE_)
#undef STANDINS_ERASE_
    history_.erase(id);
  }
  return Saved(BLS::CommandError());
}

BLS::CommandError ProductModel::GetSchedule(unsigned long long id,
                                            Vigil::Settings::Schedule::ScheduleSettings& rule) const {
  CommonFiles::MutexLock guard(mutex_);
  const auto found = tasks_.find(id);
  if (found == tasks_.end()) return RefusedWith(ErrorType::InvalidTaskId, L"no such task");
  rule = found->second.schedule;
  return BLS::CommandError();
}

BLS::CommandError ProductModel::SetSchedule(
    unsigned long long id, const Vigil::Settings::Schedule::ScheduleSettings& rule) {
  {
    CommonFiles::MutexLock guard(mutex_);
    const auto found = tasks_.find(id);
    if (found == tasks_.end()) return RefusedWith(ErrorType::InvalidTaskId, L"no such task");
    found->second.schedule = rule;
  }
  return Saved(BLS::CommandError());
}

// Walks the settings maps, not tasks_, so each task lands in the list of its own class. The result
// is built under a single hold of the lock and so shows one moment.
SettingsFile ProductModel::Settings() const {
  CommonFiles::MutexLock guard(mutex_);
  SettingsFile file;
  file.ProductSettings = product_;
#define STANDINS_EXPORT_(Cls, Number, S)                                  \
  for (const auto& [id, settings] : settings_.Cls) {                      \
    const Task& task = tasks_.at(id);                                      \
    auto entry = std::make_shared<TaskSettingsEntry<S>>();                 \
    entry->Name = task.name;                                               \
    entry->Id = id;                                                        \
    entry->Settings = settings;                                            \
    entry->Schedule = task.schedule;                                       \
    file.Cls.push_back(entry);                                            \
  }
  BLIFACE_TASK_CLASSES(STANDINS_EXPORT_)
#undef STANDINS_EXPORT_
  return file;
}

// Belongs before the first run: Replace drops the old tasks but does not touch runs_, whose
// entries need their task in tasks_.
BLS::CommandError ProductModel::Load(const SettingsFile& file) {
  {
    CommonFiles::MutexLock guard(mutex_);
    const BLS::CommandError refused = Replace(file, false);
    if (!refused.IsOk()) return refused;
  }
  return Saved(BLS::CommandError());
}

BLS::CommandError ProductModel::Import(const SettingsFile& file) {
  {
    CommonFiles::MutexLock guard(mutex_);
    const BLS::CommandError refused = Replace(file, true);
    if (!refused.IsOk()) return refused;
  }
  return Saved(BLS::CommandError());
}

// Works out the coming task list in a local map, starting from the present tasks for an import and
// from nothing for a load. Every refusal comes before the first write to a member, so a refused
// file leaves the model as it was.
BLS::CommandError ProductModel::Replace(const SettingsFile& file, bool import) {
  // The tasks as they will be, checked whole before anything changes.
  std::map<unsigned long long, Task> tasks = import ? tasks_ : std::map<unsigned long long, Task>();
  // Shared by all classes, so an identifier listed under two classes is caught as well as one
  // listed twice under the same class.
  std::set<unsigned long long> in_file;
  auto take = [&](unsigned long long id, const std::wstring& name, TaskClassType task_class,
                  const Vigil::Settings::Schedule::ScheduleSettings& schedule) {
    if (id == 0 || name.empty() || !in_file.insert(id).second)
      return RefusedWith(ErrorType::InvalidSettings,
                     (L"task " + std::to_wstring(id) + L": no identifier or name, or given twice")
                         .c_str());
    // Matters for an import only: a load starts with an empty map, and a repeated identifier has
    // already been refused above.
    const auto found = tasks.find(id);
    if (found != tasks.end() && found->second.task_class != task_class)
      return RefusedWith(ErrorType::InvalidSettings,
                     (L"task " + std::to_wstring(id) + L" is of another class").c_str());
    tasks[id] = Task{name, task_class, schedule};
    return BLS::CommandError();
  };
// The return inside the loop leaves Replace itself, at the first entry refused.
#define STANDINS_TAKE_(Cls, Number, S)                                                    \
  for (const auto& entry : file.Cls) {                                                    \
    const BLS::CommandError taken =                                                        \
        take(entry->Id, entry->Name, static_cast<TaskClassType>(Number), entry->Schedule); \
    if (!taken.IsOk()) return taken;                                                       \
  }
  BLIFACE_TASK_CLASSES(STANDINS_TAKE_)
#undef STANDINS_TAKE_
  std::set<std::wstring> names;
  // Names are compared on the merged result, not entry by entry. With tasks 1 "A" and 2 "B", a
  // file that swaps both names passes, while one that only renames 1 to "B" is refused.
  for (const auto& [id, task] : tasks)
    if (!names.insert(task.name).second)
      return RefusedWith(ErrorType::TaskNameExists, (L"task name exists: " + task.name).c_str());

  // A load forgets the last runs too, since an identifier may now stand for a different task. The
  // identifier counter is not reset.
  if (!import) {
    tasks_.clear();
    settings_ = ClassSettings();
    history_.clear();
  }
  for (const auto& [id, task] : tasks) AddTask(id, task.name, task.task_class);
  // AddTask has just emptied every schedule, including those of tasks the file does not mention,
  // so all are restored from the merged map.
  for (auto& [id, task] : tasks_) task.schedule = tasks.at(id).schedule;
#define STANDINS_SET_(Cls, Number, S) \
  for (const auto& entry : file.Cls) settings_.Cls[entry->Id] = entry->Settings;
  // Tasks outside an imported file keep their settings because only the file's entries are
  // written. No entry goes stale in another class's map, since a change of class was refused
  // above.
  BLIFACE_TASK_CLASSES(STANDINS_SET_)
#undef STANDINS_SET_
  product_ = file.ProductSettings;
  return BLS::CommandError();
}

// Waits for a save under way. Setting a saver saves nothing by itself; the next change does.
void ProductModel::SetSaver(Saver save) {
  CommonFiles::MutexLock saving(save_mutex_);
  saver_ = std::move(save);
}

// A failed save changes only the answer: the new configuration stays in memory and goes out with
// the next save.
BLS::CommandError ProductModel::Saved(BLS::CommandError done) {
  if (!done.IsOk()) return done;
  // The save lock orders whole saves; the model's own lock is not held
  // while the saver writes.
  CommonFiles::MutexLock saving(save_mutex_);
  if (!saver_) return done;
  try {
    // The snapshot is taken after save_mutex_ is held. If two changes race, the later save
    // therefore includes both; a snapshot taken earlier could overwrite newer settings with older
    // ones.
    saver_(Settings());
  } catch (const std::exception& e) {
    return BLS::CommandError(ErrorType::OperationFailed,
                             L"settings not saved: " + CommonFiles::conv::ConvertStringW()(e.what()));
  }
  return done;
}

void ProductModel::SetRunEndSink(RunEndSink sink) {
  CommonFiles::MutexLock guard(mutex_);
  run_end_sink_ = std::move(sink);
}

// Swapping the list out under the lock gives each ended run to one thread only, even when several
// arrive together. The sink is copied as well, so it can be replaced during the calls.
void ProductModel::DeliverEnded() {
  std::vector<EndedRun> ended;
  RunEndSink sink;
  {
    CommonFiles::MutexLock guard(mutex_);
    ended.swap(ended_out_);
    sink = run_end_sink_;
  }
  if (sink)
    for (const EndedRun& run : ended) sink(run);
}

// Can only raise the counter: at 1001, a call with 500 changes nothing and one with 2000 makes the
// next run 2000. A repeated identifier would overwrite entries in runs_ and ended_.
void ProductModel::SetNextRuntimeId(unsigned long long next) {
  CommonFiles::MutexLock guard(mutex_);
  next_runtime_id_ = std::max(next_runtime_id_, next);
}

BLS::CommandError ProductModel::Start(unsigned long long id, unsigned long long& runtime_id) {
  {
    CommonFiles::MutexLock guard(mutex_);
    if (tasks_.find(id) == tasks_.end()) return RefusedWith(ErrorType::InvalidTaskId, L"no such task");
    // One run per task at a time; Runtime relies on this when it returns the first match.
    for (const auto& [rid, run] : runs_)
      if (run.persistent_id == id) return RefusedWith(ErrorType::TaskAlreadyStarted, L"already running");
    runtime_id = next_runtime_id_++;
    const Run& run = runs_[runtime_id] =
        Run{id, TaskState::Started, TaskState::Starting, clock_(), 0, {}};
    Queue(runtime_id, run, TaskState::Started, TaskState::Starting, TaskStateReason::User);
  }
  // The observer may call back into the model here, so the run can already have moved on when
  // Start returns.
  Deliver();
  return BLS::CommandError();
}

// The pointer is good only while mutex_ stays held and until EndRun erases the run.
ProductModel::Run* ProductModel::FindRun(unsigned long long runtime_id) {
  auto found = runs_.find(runtime_id);
  return found == runs_.end() ? nullptr : &found->second;
}

// Copies the task's name and class now, so the change can still be delivered after the task is
// renamed or deleted. Without an observer ever set nothing is queued, as nobody would empty the
// queue.
void ProductModel::Queue(unsigned long long runtime_id, const Run& run, TaskState::Type state,
                         TaskState::Type previous, TaskStateReason::Type reason) {
  if (!in_time_) return;
  const Task& task = tasks_.at(run.persistent_id);
  changes_.push_back(RunChange{run.persistent_id, runtime_id, task.task_class, task.name, state,
                               previous, reason});
}

// One thread at a time empties the queue, which keeps the order of changes. When the observer
// itself causes a change, the nested call returns at once and the outer loop delivers that change
// next in turn, so calls do not pile up.
void ProductModel::Deliver() {
  CommonFiles::MutexLock lock(mutex_);
  if (delivering_) return;  // that thread hands ours out too, after its own
  delivering_ = true;
  while (!changes_.empty()) {
    const RunChange change = std::move(changes_.front());
    changes_.pop_front();
    // The shared pointer keeps the observer alive through the call. If it is already gone, the
    // change is dropped and the queue still empties.
    const std::shared_ptr<IRunObserver> observer = observer_.lock();
    lock.unlock();
    if (observer) observer->OnRunChange(change);
    lock.lock();
  }
  // Cleared under the same hold of the lock that found the queue empty. A change queued later thus
  // finds the flag down and is delivered by its own thread.
  delivering_ = false;
}

// Records the end in three places: history_ keeps the last run of each task, ended_ keeps a report
// for each run, and ended_out_ waits for the sink. The caller must have checked that the run
// exists, and calls DeliverEnded and Deliver after releasing the lock.
void ProductModel::EndRun(unsigned long long runtime_id, TaskStateReason::Type reason) {
  const Run& run = runs_.at(runtime_id);
  Queue(runtime_id, run, TaskState::Stopped, run.current, reason);
  BLS::TaskSessionSettings& last = history_[run.persistent_id];
  last.StartTime = run.start_time;
  last.SecondTime = clock_();
  last.State = TaskState::Stopped;
  last.StateReason = reason;
  ended_[runtime_id] = RunReport{TaskState::Stopped, reason, last.SecondTime, run.counters};
  if (run_end_sink_)
    ended_out_.push_back(EndedRun{run.persistent_id, runtime_id,
                                  tasks_.at(run.persistent_id).task_class, run.start_time,
                                  last.SecondTime, reason, run.counters,
                                  tasks_.at(run.persistent_id).name});
  // Has to come last, because run refers to the entry erased here.
  runs_.erase(runtime_id);
}

BLS::CommandError ProductModel::Stop(unsigned long long runtime_id) {
  return Finish(runtime_id, TaskStateReason::User);
}

// Whoever ends a run first sets its reason; a second call finds no run and gets TaskNotStarted.
// The sink is served before the observer.
BLS::CommandError ProductModel::Finish(unsigned long long runtime_id, TaskStateReason::Type reason) {
  {
    CommonFiles::MutexLock guard(mutex_);
    if (!FindRun(runtime_id)) return RefusedWith(ErrorType::TaskNotStarted, L"no such run");
    EndRun(runtime_id, reason);
  }
  DeliverEnded();
  Deliver();
  return BLS::CommandError();
}

BLS::CommandError ProductModel::Move(unsigned long long runtime_id, TaskState::Type from,
                                     TaskState::Type to) {
  {
    CommonFiles::MutexLock guard(mutex_);
    Run* run = FindRun(runtime_id);
    if (!run) return RefusedWith(ErrorType::TaskNotStarted, L"no such run");
    // Suspending a suspended run or resuming a started one is refused, so no change is queued for
    // it.
    if (run->current != from) return RefusedWith(ErrorType::OperationNotAllowed, L"not in that state");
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
  // An unknown task and a known one that is not running get the same answer.
  return RefusedWith(ErrorType::InvalidTaskId, L"task is not running");
}

// Ordered by runtime identifier, which is the order of starting, as those identifiers only grow.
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

// Covers ended runs only: a task on its first run is still refused here, and a later run shows up
// once it ends.
BLS::CommandError ProductModel::History(unsigned long long id,
                                        BLS::HistoryTaskDescription& out) const {
  CommonFiles::MutexLock guard(mutex_);
  auto task = tasks_.find(id);
  auto last = history_.find(id);
  if (task == tasks_.end() || last == history_.end())
    return RefusedWith(ErrorType::InvalidTaskId, L"task has not run");
  out.TaskId = Loom::Settings::TaskID(id);
  out.Class = task->second.task_class;
  out.Run = last->second;
  return BLS::CommandError();
}

// Without an observer, reading is what moves the run. At a step of 30 the reads give 30, 60, 90
// and 100; the fourth ends the run, and a fifth gets TaskNotStarted. A suspended run reports its
// percentage unchanged.
BLS::CommandError ProductModel::Progress(unsigned long long runtime_id, int& percent) {
  {
    CommonFiles::MutexLock guard(mutex_);
    Run* run = FindRun(runtime_id);
    if (!run) return RefusedWith(ErrorType::TaskNotStarted, L"no such run");
    if (in_time_) {
      percent = run->percent;
      return BLS::CommandError();
    }
    if (run->current == TaskState::Started)
      run->percent = std::min(100, run->percent + progress_step_);
    // Copied out before EndRun, which erases the run that holds it.
    percent = run->percent;
    if (percent >= 100) EndRun(runtime_id, TaskStateReason::Completion);
  }
  DeliverEnded();
  Deliver();
  return BLS::CommandError();
}

// Takes effect from the next read, for current runs too. A step of 0 holds runs in place until
// they are stopped.
void ProductModel::SetProgressStep(int step) {
  CommonFiles::MutexLock guard(mutex_);
  progress_step_ = step;
}

// There is no way back: in_time_ stays set even after the observer is gone, and Progress then only
// reports. Runs started earlier are not announced.
void ProductModel::SetRunObserver(std::weak_ptr<IRunObserver> observer) {
  CommonFiles::MutexLock guard(mutex_);
  in_time_ = true;
  observer_ = std::move(observer);
}

// Reaching 100 does not end the run; Finish does. The counters replace the former ones, so pass
// totals, not increments. No change is queued for the observer, and a suspended run is accepted as
// well.
bool ProductModel::Advance(unsigned long long runtime_id, int percent, const RunCounters& counters) {
  CommonFiles::MutexLock guard(mutex_);
  Run* run = FindRun(runtime_id);
  if (!run) return false;
  run->percent = std::clamp(percent, 0, 100);
  run->counters = counters;
  return true;
}

// The date means two things: the end time for an ended run, the start time for a current one,
// whose reason is Unknown.
std::optional<RunReport> ProductModel::Report(unsigned long long runtime_id) const {
  CommonFiles::MutexLock guard(mutex_);
  if (auto ended = ended_.find(runtime_id); ended != ended_.end()) return ended->second;
  auto current = runs_.find(runtime_id);
  if (current == runs_.end()) return std::nullopt;
  const Run& run = current->second;
  return RunReport{run.current, TaskStateReason::Unknown, run.start_time, run.counters};
}

}  // namespace Standins
