// The client-side settings manager of the business-logic service: lists,
// finds, creates, renames and deletes tasks and reads and writes the settings
// of a task and of the whole product. Each operation is one request; every
// failure is a BLIface::Error with the subsystem "SettingsManagerProxy", and
// an operation that raises leaves its output argument untouched. Task objects
// it returns share its client and start without a runtime identifier.
#pragma once

#include <memory>
#include <vector>

#include "bl_iface/bl_commands.h"
#include "bl_iface/task_manager_proxy.h"

namespace BLIface::Proxy {

// The result of the generic settings read, which this client does not offer.
class ITaskSettingsResult {
 public:
  virtual ~ITaskSettingsResult() = default;
};

class ISettingsManagerSync {
 public:
  virtual ~ISettingsManagerSync() = default;
  // InvalidTaskId when the service lists no task with `id`; the first match wins.
  virtual TaskP GetTask(const Task::TaskID& id) = 0;
  // Appends, in answer order; the vector is not cleared.
  virtual void GetTaskList(std::vector<TaskP>& tasks) = 0;
  virtual void DeleteTask(TaskP task) = 0;
  // The task object keeps the name it was built with.
  virtual void SetTaskName(TaskP task, const wchar_t* name) = 0;
  // Always NotImplemented, without a request.
  virtual void GetTaskSettings(TaskP task, ITaskSettingsResult& result) = 0;
  virtual void GetProductSettings(ConfiguratorIface::Settings::ProductSettings& settings) = 0;
  virtual void SetProductSettings(const ConfiguratorIface::Settings::ProductSettings& settings) = 0;

  // Per class: create (name and settings), get and set a task's settings. The
  // task's class is not compared with the operation's: the service decides.
#define BLIFACE_CLASS_OPERATIONS_(Name, Number, S)                   \
  virtual TaskP Create##Name##Task(const wchar_t* name, const S& settings) = 0; \
  virtual void Get##Name##TaskSettings(TaskP task, S& settings) = 0; \
  virtual void Set##Name##TaskSettings(TaskP task, const S& settings) = 0;
  BLIFACE_TASK_CLASSES(BLIFACE_CLASS_OPERATIONS_)
#undef BLIFACE_CLASS_OPERATIONS_
};

class SettingsManagerSync : public ISettingsManagerSync {
 public:
  explicit SettingsManagerSync(BLSyncClientP client);

  TaskP GetTask(const Task::TaskID& id) override;
  void GetTaskList(std::vector<TaskP>& tasks) override;
  void DeleteTask(TaskP task) override;
  void SetTaskName(TaskP task, const wchar_t* name) override;
  void GetTaskSettings(TaskP task, ITaskSettingsResult& result) override;
  void GetProductSettings(ConfiguratorIface::Settings::ProductSettings& settings) override;
  void SetProductSettings(const ConfiguratorIface::Settings::ProductSettings& settings) override;

#define BLIFACE_CLASS_OPERATIONS_(Name, Number, S)                         \
  TaskP Create##Name##Task(const wchar_t* name, const S& settings) override; \
  void Get##Name##TaskSettings(TaskP task, S& settings) override;          \
  void Set##Name##TaskSettings(TaskP task, const S& settings) override;
  BLIFACE_TASK_CLASSES(BLIFACE_CLASS_OPERATIONS_)
#undef BLIFACE_CLASS_OPERATIONS_

 private:
  // The three per-class requests, one body for every class.
  template <class S, class Send>
  TaskP Create(const RaiseSite& site, const wchar_t* name, const S& settings, Send send);
  template <class S, class Send>
  void GetSettings(const RaiseSite& site, const TaskP& task, S& settings, Send send);
  template <class S, class Send>
  void SetSettings(const RaiseSite& site, const TaskP& task, const S& settings, Send send);

  BLSyncClientP client_;
};

}  // namespace BLIface::Proxy
