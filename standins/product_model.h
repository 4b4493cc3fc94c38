// The stand-in product's memory: its configured tasks with their settings
// and start rules, the product-wide settings, the current run of each
// running task and the last run of each task that has run. One lock guards
// it all, so the services and a test may use it from any thread.
//
// What is configured (SettingsFile, settings_file.h) can be loaded at start
// and imported; with a saver set, every change of it is handed to the saver
// before the change's answer, and a save that fails makes that answer a
// failure (OperationFailed, "settings not saved: ...").
//
// Runs: Start gives a new runtime identifier and state Started; Suspend and
// Resume move between Started and Suspended; Stop ends the run with Stopped.
// Without a run observer each progress read of a running task advances it by
// the progress step and the read that reaches 100 ends the run (state Stopped,
// reason Completion). With one (a TaskRunner, task_runner.h) runs move in
// time: the observer hears of every state change, in order and without the
// lock, and drives the progress itself (Advance, Finish).
// Lock order: the save lock, then the model's lock (a save reads the
// settings under it); neither is held while the observer or the run end
// sink runs.
// Refusals are the service's result types (bl_types.h): an unknown persistent
// identifier is InvalidTaskId, a runtime identifier that names no current run
// TaskNotStarted.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bl_iface/bl_messages.h"
#include "common_files/mutex.h"
#include "standins/settings_file.h"

namespace Standins {

namespace BLS = BLIface::Settings;
using TaskClassType = BLIface::Task::TaskClass::Type;

// One change of a run's state. Reasons: User for the task-manager commands,
// Completion for a run that ended by itself.
struct RunChange {
  unsigned long long persistent_id = 0;
  unsigned long long runtime_id = 0;
  TaskClassType task_class = TaskClassType(0);
  std::wstring task_name;
  Loom::Settings::TaskState::Type state = Loom::Settings::TaskState::Unknown;
  Loom::Settings::TaskState::Type previous = Loom::Settings::TaskState::Unknown;
  Loom::Settings::TaskStateReason::Type reason = Loom::Settings::TaskStateReason::Unknown;
};

class IRunObserver {
 public:
  virtual ~IRunObserver() = default;
  // Called without the model's lock, once per change and in the order of the
  // changes, on the thread that made the change or on one that delivers
  // earlier changes; may call back into the model.
  virtual void OnRunChange(const RunChange& change) = 0;
};

// What a run has counted so far, with the name of the threat of each
// infected object, in the order found.
struct RunCounters {
  unsigned long long scanned = 0;
  unsigned long long threats = 0;
  unsigned long long errors = 0;
  std::vector<std::wstring> threat_names;
};

// A run that has ended, as the statistics task keeps it.
struct EndedRun {
  unsigned long long persistent_id = 0;
  unsigned long long runtime_id = 0;
  TaskClassType task_class = TaskClassType(0);
  long long start = 0;  // seconds since the epoch
  long long end = 0;
  Loom::Settings::TaskStateReason::Type reason = Loom::Settings::TaskStateReason::Unknown;
  RunCounters counters;
  std::wstring task_name;
};

// A run as the statistics task reports it: its state (Stopped once ended),
// the reason it ended, when it started or ended, and its counters.
struct RunReport {
  Loom::Settings::TaskState::Type state = Loom::Settings::TaskState::Stopped;
  Loom::Settings::TaskStateReason::Type reason = Loom::Settings::TaskStateReason::Unknown;
  long long date = 0;
  RunCounters counters;
};

class ProductModel {
 public:
  // Seconds since the epoch; tests may fix it.
  using Clock = std::function<long long()>;

  // The product's preset tasks: one per task class, named after its class,
  // identifiers 1, 2, ... in class order, settings at their defaults.
  explicit ProductModel(Clock clock = nullptr);

  // ---- Settings manager ----
  std::vector<BLS::TaskDescription> Tasks() const;
  ConfiguratorIface::Settings::ProductSettings GetProductSettings() const;
  BLS::CommandError SetProductSettings(
      const ConfiguratorIface::Settings::ProductSettings& settings);
  BLS::CommandError Rename(unsigned long long id, const std::wstring& name);
  // A running task cannot be deleted (OperationNotAllowed).
  BLS::CommandError Delete(unsigned long long id);

  // Per class: the settings of task `id`, which must be of the class of S
  // (otherwise InvalidTaskId); a creation refuses a name in use
  // (TaskNameExists) and an empty one (InvalidSettings).
  template <class S>
  BLS::CommandError GetSettings(unsigned long long id, S& settings) const;
  template <class S>
  BLS::CommandError SetSettings(unsigned long long id, const S& settings);
  template <class S>
  BLS::CommandError Create(const std::wstring& name, const S& settings,
                           BLS::TaskDescription& created);

  // ---- Task manager ----
  BLS::CommandError Start(unsigned long long id, unsigned long long& runtime_id);
  BLS::CommandError Stop(unsigned long long runtime_id);
  BLS::CommandError Suspend(unsigned long long runtime_id);
  BLS::CommandError Resume(unsigned long long runtime_id);
  BLS::CommandError Runtime(unsigned long long id, BLS::RuntimeTaskDescription& run) const;
  std::vector<BLS::RuntimeTaskDescription> RuntimeList() const;
  BLS::CommandError History(unsigned long long id, BLS::HistoryTaskDescription& history) const;
  BLS::CommandError Progress(unsigned long long runtime_id, int& percent);

  void SetProgressStep(int step);
  // Runtime identifiers are given from `next` on (when above the current one).
  void SetNextRuntimeId(unsigned long long next);

  // ---- Start rules (the default, Manual, until one is set) ----
  BLS::CommandError GetSchedule(unsigned long long id,
                                Vigil::Settings::Schedule::ScheduleSettings& rule) const;
  BLS::CommandError SetSchedule(unsigned long long id,
                                const Vigil::Settings::Schedule::ScheduleSettings& rule);

  // ---- All that is configured, as one file ----
  SettingsFile Settings() const;
  // At start: the tasks become exactly those of `file` (identifiers kept),
  // with its product settings. A name or identifier given twice is refused
  // (InvalidSettings) and nothing changes.
  BLS::CommandError Load(const SettingsFile& file);
  // What import-settings does: the product settings are replaced; a task of
  // the file whose identifier names a task of its class gets the file's
  // name, settings and start rule, one whose identifier is free is created
  // under it; tasks the file leaves out stay as they are. An identifier of a
  // task of another class, or names that would clash, refuse the whole file
  // (InvalidSettings, TaskNameExists) and nothing changes.
  BLS::CommandError Import(const SettingsFile& file);
  // Called, without the lock and one change at a time, after every change of
  // what Settings() gives; throws when the settings could not be kept.
  using Saver = std::function<void(const SettingsFile&)>;
  void SetSaver(Saver save);

  // Hears of every run that ends (after the change, before the command that
  // ended it returns), without the lock.
  using RunEndSink = std::function<void(const EndedRun&)>;
  void SetRunEndSink(RunEndSink sink);

  // ---- Runs in time ----
  // From now on runs move only through Advance and Finish, and `observer`
  // hears of every change (while it lives).
  void SetRunObserver(std::weak_ptr<IRunObserver> observer);
  // Sets a current run's percentage (kept within 0..100) and counters; false
  // when the run has ended.
  bool Advance(unsigned long long runtime_id, int percent, const RunCounters& counters);
  // Ends a current run with `reason` (TaskNotStarted when it has ended).
  BLS::CommandError Finish(unsigned long long runtime_id,
                           Loom::Settings::TaskStateReason::Type reason) EXCLUDES(mutex_);
  // The report of a current or ended run; nothing for an identifier that
  // names no run.
  std::optional<RunReport> Report(unsigned long long runtime_id) const;

 private:
  struct Task {
    std::wstring name;
    TaskClassType task_class;
    Vigil::Settings::Schedule::ScheduleSettings schedule;
  };
  struct Run {
    unsigned long long persistent_id;
    Loom::Settings::TaskState::Type current;
    Loom::Settings::TaskState::Type previous;
    long long start_time;
    int percent;
    RunCounters counters;
  };

  // The settings of every task, one map per class.
  struct ClassSettings {
#define STANDINS_CLASS_MAP_(Name, Number, S) std::map<unsigned long long, S> Name;
    BLIFACE_TASK_CLASSES(STANDINS_CLASS_MAP_)
#undef STANDINS_CLASS_MAP_
  };
  template <class S>
  std::map<unsigned long long, S>& MapOf() REQUIRES(mutex_);
  template <class S>
  const std::map<unsigned long long, S>& MapOf() const REQUIRES(mutex_) {
    return const_cast<ProductModel*>(this)->MapOf<S>();
  }
  template <class S>
  static constexpr TaskClassType ClassOf();

  // Saves what is configured when a saver is set; `done` when the change
  // failed or the save went well, OperationFailed otherwise.
  BLS::CommandError Saved(BLS::CommandError done) EXCLUDES(mutex_, save_mutex_);
  // Hands the runs that ended to the sink, without the lock.
  void DeliverEnded() EXCLUDES(mutex_);
  // Replaces what is configured by `file` (checked first).
  BLS::CommandError Replace(const SettingsFile& file, bool import) REQUIRES(mutex_);

  // Under mutex_ (but Move).
  bool NameInUse(const std::wstring& name) const REQUIRES(mutex_);
  Run* FindRun(unsigned long long runtime_id) REQUIRES(mutex_);
  // Takes the lock: a run in state `from` goes to `to`.
  BLS::CommandError Move(unsigned long long runtime_id, Loom::Settings::TaskState::Type from,
                         Loom::Settings::TaskState::Type to) EXCLUDES(mutex_);
  void EndRun(unsigned long long runtime_id, Loom::Settings::TaskStateReason::Type reason)
      REQUIRES(mutex_);
  // Under mutex_: queues the change of run `runtime_id` to `state`.
  void Queue(unsigned long long runtime_id, const Run& run, Loom::Settings::TaskState::Type state,
             Loom::Settings::TaskState::Type previous,
             Loom::Settings::TaskStateReason::Type reason) REQUIRES(mutex_);
  // Without mutex_: hands the queued changes to the observer, one thread at a
  // time, in order.
  void Deliver() EXCLUDES(mutex_);
  void AddTask(unsigned long long id, const std::wstring& name, TaskClassType task_class)
      REQUIRES(mutex_);

  Clock clock_;
  mutable CommonFiles::Mutex mutex_ ACQUIRED_AFTER(save_mutex_);
  std::map<unsigned long long, Task> tasks_ GUARDED_BY(mutex_);
  ClassSettings settings_ GUARDED_BY(mutex_);
  ConfiguratorIface::Settings::ProductSettings product_ GUARDED_BY(mutex_);
  std::map<unsigned long long, Run> runs_ GUARDED_BY(mutex_);  // by runtime identifier
  // By persistent identifier.
  std::map<unsigned long long, BLS::TaskSessionSettings> history_ GUARDED_BY(mutex_);
  unsigned long long next_task_id_ GUARDED_BY(mutex_) = 1;
  unsigned long long next_runtime_id_ GUARDED_BY(mutex_) = 1001;
  int progress_step_ GUARDED_BY(mutex_) = 10;
  bool in_time_ GUARDED_BY(mutex_) = false;
  std::weak_ptr<IRunObserver> observer_ GUARDED_BY(mutex_);
  std::deque<RunChange> changes_ GUARDED_BY(mutex_);  // queued for the observer
  bool delivering_ GUARDED_BY(mutex_) = false;        // a thread is handing changes_ out
  std::map<unsigned long long, RunReport> ended_ GUARDED_BY(mutex_);  // by runtime identifier
  std::vector<EndedRun> ended_out_ GUARDED_BY(mutex_);  // for the run end sink
  RunEndSink run_end_sink_ GUARDED_BY(mutex_);
  // One save at a time, in the order of the changes; held while the saver
  // writes (it takes mutex_ for the settings, never the other way round).
  CommonFiles::Mutex save_mutex_;
  Saver saver_ GUARDED_BY(save_mutex_);
};

// ---- Templates ----

#define STANDINS_CLASS_OF_(Name, Number, S)                                   \
  template <>                                                                 \
  inline std::map<unsigned long long, S>& ProductModel::MapOf<S>() REQUIRES(mutex_) { \
    return settings_.Name;                                                    \
  }                                                                           \
  template <>                                                                 \
  constexpr TaskClassType ProductModel::ClassOf<S>() {                        \
    return static_cast<TaskClassType>(Number);                                \
  }
BLIFACE_TASK_CLASSES(STANDINS_CLASS_OF_)
#undef STANDINS_CLASS_OF_

template <class S>
BLS::CommandError ProductModel::GetSettings(unsigned long long id, S& settings) const {
  CommonFiles::MutexLock guard(mutex_);
  const auto& map = MapOf<S>();
  auto found = map.find(id);
  if (found == map.end())
    return BLS::CommandError(BLIface::Protocol::ErrorType::InvalidTaskId, L"no such task of this class");
  settings = found->second;
  return BLS::CommandError();
}

template <class S>
BLS::CommandError ProductModel::SetSettings(unsigned long long id, const S& settings) {
  {
    CommonFiles::MutexLock guard(mutex_);
    auto& map = MapOf<S>();
    auto found = map.find(id);
    if (found == map.end())
      return BLS::CommandError(BLIface::Protocol::ErrorType::InvalidTaskId,
                               L"no such task of this class");
    found->second = settings;
  }
  return Saved(BLS::CommandError());
}

template <class S>
BLS::CommandError ProductModel::Create(const std::wstring& name, const S& settings,
                                       BLS::TaskDescription& created) {
  {
    CommonFiles::MutexLock guard(mutex_);
    if (name.empty())
      return BLS::CommandError(BLIface::Protocol::ErrorType::InvalidSettings, L"empty task name");
    if (NameInUse(name))
      return BLS::CommandError(BLIface::Protocol::ErrorType::TaskNameExists, L"task name exists");
    const unsigned long long id = next_task_id_;
    AddTask(id, name, ClassOf<S>());
    MapOf<S>()[id] = settings;
    created = BLS::TaskDescription(Loom::Settings::TaskID(id), name, ClassOf<S>());
  }
  return Saved(BLS::CommandError());
}

}  // namespace Standins
