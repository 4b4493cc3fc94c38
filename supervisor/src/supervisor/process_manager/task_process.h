// One task process of the main supervisor, and the interface of the task
// process manager that starts and stops task processes through the big
// watchdog.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common_files/exception.h"
#include "supervisor/src/supervisor/signals/operation_result.h"
#include "supervisor/src/supervisor/storage/storage.h"

namespace Loom {
namespace Supervisor {

// A task process and its registry row: the row is added when the object is
// made and removed when the last holder drops it; every state change is
// written at once. The row starts as Starting while the object starts
// Stopped; the first start request brings both to Starting. It has no lock:
// only the task process manager changes its state.
class TaskProcess {
 public:
  // Stores everything, then adds the registry row (AddTaskProcess) and keeps
  // its id. What the registry throws fails the construction.
  TaskProcess(std::shared_ptr<IStorage> storage, Loom::Settings::TaskProcessType::Type type,
              ProductID product_id, const PathType& path, const std::vector<std::wstring>& env,
              const std::vector<std::wstring>& cmd_line);
  // Removes the registry row; a registry failure is traced and swallowed.
  virtual ~TaskProcess();
  TaskProcess(const TaskProcess&) = delete;
  TaskProcess& operator=(const TaskProcess&) = delete;

  // Stores the state, then writes it to the registry (whose errors pass on).
  void SetState(Loom::Settings::TaskProcessState::Type state);

  Loom::Settings::TaskProcessState::Type GetState() const { return state_.load(); }
  TaskProcessID GetTaskProcessId() const { return task_process_id_; }
  const PathType& GetPath() const { return path_; }
  const std::vector<std::wstring>& GetEnv() const { return env_; }
  const std::vector<std::wstring>& GetCmdLine() const { return cmd_line_; }
  ProductID GetProductId() const { return product_id_; }
  Loom::Settings::TaskProcessType::Type GetType() const { return type_; }

 private:
  std::shared_ptr<IStorage> storage_;
  Loom::Settings::TaskProcessType::Type type_;
  // Read from any thread (product lists), written by the manager.
  std::atomic<Loom::Settings::TaskProcessState::Type> state_{
      Loom::Settings::TaskProcessState::Stopped};
  ProductID product_id_;
  PathType path_;
  std::vector<std::wstring> env_;
  std::vector<std::wstring> cmd_line_;
  TaskProcessID task_process_id_ = 0;
};

typedef std::shared_ptr<TaskProcess> TaskProcessP;

// Starts and stops task processes. Every request carries a result callback,
// called exactly once with the outcome (reason 1 on success), later and on
// whatever thread learns it, unless the manager is destroyed first.
class ITaskProcessManager {
 public:
  typedef std::function<void(const TaskProcessResult&)> ResultCallback;

  // Told of a task process that ended although nobody asked for its stop.
  class INotifier {
   public:
    virtual ~INotifier() = default;
    virtual void TaskProcessFinished(TaskProcessP process, const TaskProcessResult& result) = 0;
  };

  virtual ~ITaskProcessManager() = default;
  virtual void StartTaskProcess(TaskProcessP process, ResultCallback callback) = 0;
  virtual void StopTaskProcess(TaskProcessP process, ResultCallback callback) = 0;
  // The started task processes, in the order their starts succeeded.
  virtual std::vector<TaskProcessP> GetTaskProcessList() = 0;
  // The started task process with this id; throws CommonFiles::Exception
  // "Cannot find task_process" when there is none.
  virtual TaskProcessP GetTaskProcessById(TaskProcessID id) = 0;
};

typedef std::shared_ptr<ITaskProcessManager> ITaskProcessManagerP;

}  // namespace Supervisor
}  // namespace Loom
