// The windows' handle of one business-logic task. Every read of a task is a
// request that can fail; the wrapper's getters never throw: a failed read
// writes one line to Qt's debug output (the getter's signature, ": " and the
// error) and gives the getter's default, and a wrapper without a task gives
// the defaults silently. Copies share the task object.
#pragma once

#include <ctime>
#include <memory>

#include <QMetaType>
#include <QString>

#include "Loom/settings/framework_enums.h"
#include "bl_iface/task_class.h"
#include "bl_iface/task_manager_proxy.h"

namespace VigilManager {

typedef Loom::Settings::TaskState TaskState;
typedef BLIface::Task::TaskClass TaskClass;
// Persistent identifiers in task look-ups, runtime identifiers where a
// function says so.
typedef long long TaskId;

class TaskPWrapper {
 public:
  TaskPWrapper() = default;  // no task: every getter gives its default
  TaskPWrapper(const BLIface::Proxy::TaskP& task);  // NOLINT: the windows pass tasks freely

  // The wrapped task (empty for a default wrapper), handed to the facade.
  const BLIface::Proxy::TaskP& get() const { return task_; }
  BLIface::Proxy::TaskP& get() { return task_; }

  TaskState getCurrentTaskState() const;    // default Unknown (0)
  TaskClass getTaskClass() const;           // default Unknown (0)
  int getTaskProgressPercent();             // default 0
  TaskId getPersistentTaskId() const;       // default 0
  time_t getTaskStartTime() const;          // default 0
  QString getTaskName() const;              // default ""

 private:
  BLIface::Proxy::TaskP task_;
};

}  // namespace VigilManager

Q_DECLARE_METATYPE(VigilManager::TaskPWrapper)
