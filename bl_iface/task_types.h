// Descriptions of tasks in the business-logic service's answers: a configured
// task, a task in its current run, the last known run of a task, and the
// in-process handle of a task identifier.
//
// Wire form (ProtocolSerializationStrategy): every structure is one container
// with "__VersionInfo" (tag 0xFF00, major 1) first, then its fields under tags
// named by their numbers ("1", "2", ...). Identifiers are nested
// Loom::Settings::TaskID structures, task classes and states signed 32-bit
// numbers stored unchecked, times signed 64-bit numbers, names wide strings.
// A reader refuses a major version of 0 or above 1; the minor version is free.
// Lists of descriptions are read whole or not at all.
#pragma once

#include <string>

#include "Loom/settings/framework_enums.h"
#include "Loom/settings/settings_instances.h"
#include "Loom/settings/task_id.h"
#include "bl_iface/task_class.h"
#include "configurator_iface/src/configurator_types.h"
#include "fabric/serialization/struct_decl.h"

namespace BLIface {

namespace Task {

// The in-process handle of a task identifier. All 64 bits set (-1) is the
// null identifier, the default; 0 is an ordinary identifier. It crosses the
// wire only as a Loom::Settings::TaskID built from Id(), so a null handle
// arrives as 0xFFFFFFFFFFFFFFFF.
class TaskID {
 public:
  TaskID() = default;
  TaskID(long long id) : id_(id) {}  // NOLINT: an identifier is a number

  long long Id() const { return id_; }
  bool IsNull() const { return id_ == kNull; }

  friend bool operator==(const TaskID& a, const TaskID& b) { return a.id_ == b.id_; }

 private:
  static constexpr long long kNull = -1;
  long long id_ = kNull;
};

}  // namespace Task

namespace Settings {

// The generic settings of a task (its name) and of a task class share the
// configurator's declarations.
using TaskSettings = ::ConfiguratorIface::Settings::TaskSettings;
using TaskClassSettings = ::ConfiguratorIface::Settings::TaskClassSettings;

// A configured task, as listed by Get_Task_List and returned by a creation.
struct TaskDescription {
  Loom::Settings::TaskID TaskId;  // persistent identifier
  std::wstring Name;
  Task::TaskClass::Type Class = Task::TaskClass::Unknown;

  TaskDescription() = default;
  explicit TaskDescription(const Loom::Settings::TaskID& id) : TaskId(id) {}
  TaskDescription(const Loom::Settings::TaskID& id, const std::wstring& name)
      : TaskId(id), Name(name) {}
  TaskDescription(const Loom::Settings::TaskID& id, const std::wstring& name,
                  Task::TaskClass::Type task_class)
      : TaskId(id), Name(name), Class(task_class) {}

  FABRIC_STRUCT(TaskDescription, (1, 0), FABRIC_FIELD_N(TaskId, 1), FABRIC_FIELD_N(Name, 2),
                FABRIC_FIELD_N(Class, 3))
};

// A task in its current run.
struct RuntimeTaskDescription {
  Loom::Settings::TaskID TaskId;         // persistent identifier
  Loom::Settings::TaskID RuntimeTaskId;  // identifier of this run
  Loom::Settings::TaskState::Type CurrentState = Loom::Settings::TaskState::Unknown;
  Loom::Settings::TaskState::Type PreviousState = Loom::Settings::TaskState::Unknown;
  long long StartTime = 0;  // time_t of the run's start
  std::wstring Name;
  Task::TaskClass::Type Class = Task::TaskClass::Unknown;

  RuntimeTaskDescription() = default;
  explicit RuntimeTaskDescription(const Loom::Settings::TaskID& id) : TaskId(id) {}
  RuntimeTaskDescription(const Loom::Settings::TaskID& id, const Loom::Settings::TaskID& runtime_id,
                         Loom::Settings::TaskState::Type current,
                         Loom::Settings::TaskState::Type previous, const std::wstring& name,
                         Task::TaskClass::Type task_class)
      : TaskId(id), RuntimeTaskId(runtime_id), CurrentState(current), PreviousState(previous),
        Name(name), Class(task_class) {}
  RuntimeTaskDescription(const Loom::Settings::TaskID& id, const Loom::Settings::TaskID& runtime_id,
                         const std::wstring& name, Task::TaskClass::Type task_class)
      : TaskId(id), RuntimeTaskId(runtime_id), Name(name), Class(task_class) {}
  RuntimeTaskDescription(const Loom::Settings::TaskID& id, const Loom::Settings::TaskID& runtime_id,
                         const std::wstring& name)
      : TaskId(id), RuntimeTaskId(runtime_id), Name(name) {}
  RuntimeTaskDescription(const Loom::Settings::TaskID& id, const std::wstring& name)
      : TaskId(id), Name(name) {}

  FABRIC_STRUCT(RuntimeTaskDescription, (1, 0), FABRIC_FIELD_N(TaskId, 1),
                FABRIC_FIELD_N(RuntimeTaskId, 2), FABRIC_FIELD_N(CurrentState, 3),
                FABRIC_FIELD_N(PreviousState, 4), FABRIC_FIELD_N(StartTime, 5),
                FABRIC_FIELD_N(Name, 6), FABRIC_FIELD_N(Class, 7))
};

// One run of a task. SecondTime and StateReason are carried, not interpreted.
struct TaskSessionSettings {
  long long StartTime = 0;  // time_t of the run's start
  long long SecondTime = 0;
  Loom::Settings::TaskState::Type State = Loom::Settings::TaskState::Unknown;
  Loom::Settings::TaskStateReason::Type StateReason = Loom::Settings::TaskStateReason::Unknown;

  FABRIC_STRUCT(TaskSessionSettings, (1, 0), FABRIC_FIELD_N(StartTime, 1),
                FABRIC_FIELD_N(SecondTime, 2), FABRIC_FIELD_N(State, 3),
                FABRIC_FIELD_N(StateReason, 4))
};

// The last known run of a task that may no longer be running.
struct HistoryTaskDescription {
  Loom::Settings::TaskID TaskId;  // persistent identifier
  Task::TaskClass::Type Class = Task::TaskClass::Unknown;
  TaskSessionSettings Run;

  FABRIC_STRUCT(HistoryTaskDescription, (1, 0), FABRIC_FIELD_N(TaskId, 1),
                FABRIC_FIELD_N(Class, 2), FABRIC_FIELD_N(Run, 3))
};

}  // namespace Settings
}  // namespace BLIface

LOOM_WIRE_INSTANCES(extern, BLIface::Settings::TaskDescription)
LOOM_WIRE_INSTANCES(extern, BLIface::Settings::RuntimeTaskDescription)
LOOM_WIRE_INSTANCES(extern, BLIface::Settings::HistoryTaskDescription)
