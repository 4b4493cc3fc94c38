// The client-side task manager of the business-logic service and its task
// objects. A task object keeps what never changes (persistent identifier,
// name, class), caches the identifier of the task's current run and asks the
// service afresh for state, start time and progress each time they are read.
// Every failure of a request is a BLIface::Error with the subsystem
// "TaskManagerProxy" (see bl_error.h); decoding errors of an answer pass
// unchanged. An operation that raises leaves its output argument untouched.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Loom/settings/framework_enums.h"
#include "bl_iface/bl_commands.h"
#include "bl_iface/bl_error.h"
#include "bl_iface/task_types.h"
#include "common_files/mutex.h"

namespace BLIface::Proxy {

typedef Settings::RuntimeTaskDescription RuntimeTaskDescription;
typedef Settings::HistoryTaskDescription HistoryTaskDescription;

class ITask {
 public:
  virtual ~ITask() = default;
  virtual Task::TaskClass::Type GetTaskClass() const = 0;
  // Valid while the task object lives; a rename through the settings manager
  // does not change it.
  virtual const wchar_t* GetTaskName() const = 0;
  // The state of the current run, or of the last run when none is running
  // (state and start time read from the task's history), or Stopped when the
  // service knows neither. A transport failure raises NetworkError.
  virtual Loom::Settings::TaskState::Type GetCurrentTaskState() const = 0;
  virtual Loom::Settings::TaskState::Type GetPreviousTaskState() const = 0;
  virtual const Task::TaskID& GetPersistentTaskId() const = 0;
  // The cached identifier of the run, looked up while unknown; null when the
  // service says the task has no run (asked again next time). Returned by
  // value: the cache may change from another thread.
  virtual Task::TaskID GetRuntimeTaskId() const = 0;
  // The run's start time, or the last run's, or 0 (same fallback as the states).
  virtual time_t GetTaskStartTime() const = 0;
  // TaskNotStarted without a request when no run identifier is known.
  virtual int GetTaskProgressPercent() = 0;
};

typedef std::shared_ptr<ITask> TaskP;

// Safe to share between threads: the cached run identifier has its own lock,
// and requests are serialized by the client's.
class TaskImpl : public ITask {
 public:
  TaskImpl(const Task::TaskID& persistent_id, const Task::TaskID& runtime_id,
           const std::wstring& name, Task::TaskClass::Type task_class, BLSyncClientP client);

  Task::TaskClass::Type GetTaskClass() const override { return class_; }
  const wchar_t* GetTaskName() const override { return name_.c_str(); }
  Loom::Settings::TaskState::Type GetCurrentTaskState() const override;
  Loom::Settings::TaskState::Type GetPreviousTaskState() const override;
  const Task::TaskID& GetPersistentTaskId() const override { return persistent_id_; }
  Task::TaskID GetRuntimeTaskId() const override;
  time_t GetTaskStartTime() const override;
  int GetTaskProgressPercent() override;

  void SetRuntimeTaskId(const Task::TaskID& id);
  void GetRuntimeTask(RuntimeTaskDescription& description) const;
  void GetTaskHistory(HistoryTaskDescription& description) const;

 private:
  // The runtime description, or the history's run when the service refuses
  // it, or nothing when it refuses both. A NetworkError passes.
  struct Reading {
    bool found = false;
    Loom::Settings::TaskState::Type current = Loom::Settings::TaskState::Stopped;
    Loom::Settings::TaskState::Type previous = Loom::Settings::TaskState::Stopped;
    long long start_time = 0;
  };
  Reading ReadRun() const;

  const Task::TaskID persistent_id_;
  mutable CommonFiles::Mutex mutex_;
  mutable Task::TaskID runtime_id_ GUARDED_BY(mutex_);
  const std::wstring name_;
  const Task::TaskClass::Type class_;
  const BLSyncClientP client_;
};

class ITaskManagerSync {
 public:
  virtual ~ITaskManagerSync() = default;
  // Stores the new run's identifier in the task object.
  virtual void StartTask(TaskP task) = 0;
  // These three send the task's runtime identifier (looked up when unknown;
  // the null identifier when the service knows no run, and its answer decides).
  virtual void StopTask(TaskP task) = 0;
  virtual void SuspendTask(TaskP task) = 0;
  virtual void ResumeTask(TaskP task) = 0;
  // Appends one task object per running task, in answer order.
  virtual void GetTaskList(std::vector<TaskP>& tasks) = 0;
  virtual void GetTaskHistoricalData(const Task::TaskID& id,
                                     Settings::HistoryTaskDescription& history) = 0;
};

class TaskManagerSync : public ITaskManagerSync {
 public:
  explicit TaskManagerSync(BLSyncClientP client);

  void StartTask(TaskP task) override;
  void StopTask(TaskP task) override;
  void SuspendTask(TaskP task) override;
  void ResumeTask(TaskP task) override;
  void GetTaskList(std::vector<TaskP>& tasks) override;
  void GetTaskHistoricalData(const Task::TaskID& id,
                             Settings::HistoryTaskDescription& history) override;

 private:
  BLSyncClientP client_;
};

// Task objects sharing `client`. The configured-task forms start without a
// runtime identifier; the runtime forms carry the run's.
TaskP CreateProxyTask(const Settings::TaskDescription& description, BLSyncClientP client);
TaskP CreateProxyTask_(const std::shared_ptr<Settings::TaskDescription>& description,
                       BLSyncClientP client);
TaskP CreateProxyRuntimeTask(Settings::RuntimeTaskDescription description, BLSyncClientP client);
TaskP CreateProxyRuntimeTask_(const std::shared_ptr<Settings::RuntimeTaskDescription>& description,
                              BLSyncClientP client);

// The wire form of an in-process identifier, and back.
inline Loom::Settings::TaskID ToWire(const Task::TaskID& id) {
  return Loom::Settings::TaskID(static_cast<unsigned long long>(id.Id()));
}
inline Task::TaskID FromWire(const Loom::Settings::TaskID& id) {
  return Task::TaskID(static_cast<long long>(id.Id));
}

}  // namespace BLIface::Proxy
