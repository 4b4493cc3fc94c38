// Bodies of the business-logic service's settings-manager and task-manager
// commands.
//
// Wire form (ProtocolSerializationStrategy): one container per message,
// "__VersionInfo" (tag 0xFF00) 1.0 first, then each field under a tag named by
// its number: a structure as a nested container with its own version entry, a
// list as an array of nested containers in list order. A reader refuses a
// major version of 0 or above 1 before it reads any field, and replaces a list
// only once every element has been read.
//
//   message                        tag "1"                tag "2"           tag "3"
//   Proto_Get_<C>_Settings         TaskId                 Settings (C's)    Error
//   Proto_Set_<C>_Settings         TaskId                 Settings (C's)
//   Proto_Create_<C>_Settings      TaskSettings (name)    Settings (C's)
//   Proto_Get_Product_Settings     (never written)        Settings          Error
//   Proto_Set_Product_Settings     (never written)        Settings
//   Proto_TaskName                 TaskId                 TaskSettings
//   Proto_TaskDescription          Description            Error
//   Proto_TaskDescriptions         Descriptions (list)    Error
//   Proto_StartTaskDescription     TaskId (of the run)    Error
//   Proto_RuntimeTaskDescription   Description            Error
//   Proto_RuntimeTaskDescriptions  Descriptions (list)    Error
//   Proto_HistoryTaskDescription   Description            Error
#pragma once

#include "Loom/settings/settings_instances.h"
#include "Loom/settings/task_id.h"
#include "Loom/settings/update_settings.h"
#include "bl_iface/bl_types.h"
#include "bl_iface/task_types.h"
#include "configurator_iface/src/notifier_settings.h"
#include "configurator_iface/src/oas_settings.h"
#include "configurator_iface/src/ods_settings.h"
#include "configurator_iface/src/product_settings.h"
#include "configurator_iface/src/snmp_settings.h"
#include "configurator_iface/src/storage_settings.h"
#include "fabric/serialization/adapters.h"

// The task classes with settings of their own: X(name, class number, settings
// structure). Every per-class message, command, command identifier and proxy
// operation is generated from this one table.
#define BLIFACE_TASK_CLASSES(X)                                        \
  X(EventManager, 10, ::Loom::Settings::EventManagerSettings)          \
  X(Update, 11, ::Loom::Settings::UpdateSettings)                      \
  X(ODS, 256, ::Vigil::Settings::ODSSettings)                          \
  X(OAS, 257, ::Vigil::Settings::OASSettings)                          \
  X(Quarantine, 258, ::Vigil::Settings::QuarantineSettings)            \
  X(EventStorage, 259, ::Vigil::Settings::EventStorageSettings)        \
  X(Notifier, 260, ::Vigil::Settings::NotifierSettings)                \
  X(AVS, 261, ::ConfiguratorIface::Settings::AVSSettings)              \
  X(Statistics, 262, ::Vigil::Settings::StatisticsSettings)            \
  X(QS, 263, ::Vigil::Settings::QSSettings)                            \
  X(Snmp, 264, ::Vigil::Settings::SnmpSettings)                        \
  X(Rollback, 265, ::Vigil::Settings::RollbackSettings)

namespace BLIface::Settings {

using fabric::Serialization::StructList;

// ---- The per-class family; the aliases below name one instance per class ----

// Reply of Get_<C>_Task_Settings, whose request is the task's TaskID.
template <class S>
struct Proto_Get_Settings {
  Loom::Settings::TaskID TaskId;
  S Settings;
  CommandError Error;

  FABRIC_STRUCT(Proto_Get_Settings, (1, 0), FABRIC_FIELD_N(TaskId, 1),
                FABRIC_FIELD_N(Settings, 2), FABRIC_FIELD_N(Error, 3))
};

// Request of Set_<C>_Task_Settings; the reply is a CommandError.
template <class S>
struct Proto_Set_Settings {
  Loom::Settings::TaskID TaskId;  // persistent identifier
  S Settings;

  FABRIC_STRUCT(Proto_Set_Settings, (1, 0), FABRIC_FIELD_N(TaskId, 1),
                FABRIC_FIELD_N(Settings, 2))
};

// Request of Create_<C>_Task; the reply is a Proto_TaskDescription.
template <class S>
struct Proto_Create_Settings {
  ::ConfiguratorIface::Settings::TaskSettings TaskSettings;  // the new task's name
  S Settings;

  FABRIC_STRUCT(Proto_Create_Settings, (1, 0), FABRIC_FIELD_N(TaskSettings, 1),
                FABRIC_FIELD_N(Settings, 2))
};

#define BLIFACE_CLASS_MESSAGES_(Name, Number, S)          \
  using Proto_Get_##Name##_Settings = Proto_Get_Settings<S>; \
  using Proto_Set_##Name##_Settings = Proto_Set_Settings<S>; \
  using Proto_Create_##Name##_Settings = Proto_Create_Settings<S>;
BLIFACE_TASK_CLASSES(BLIFACE_CLASS_MESSAGES_)
#undef BLIFACE_CLASS_MESSAGES_

// ---- Product settings: no field under tag "1" ----

struct Proto_Get_Product_Settings {
  ::ConfiguratorIface::Settings::ProductSettings Settings;
  CommandError Error;

  FABRIC_STRUCT(Proto_Get_Product_Settings, (1, 0), FABRIC_FIELD_N(Settings, 2),
                FABRIC_FIELD_N(Error, 3))
};

struct Proto_Set_Product_Settings {
  ::ConfiguratorIface::Settings::ProductSettings Settings;

  FABRIC_STRUCT(Proto_Set_Product_Settings, (1, 0), FABRIC_FIELD_N(Settings, 2))
};

// ---- Tasks ----

// Request of Set_Task_Name.
struct Proto_TaskName {
  Loom::Settings::TaskID TaskId;  // persistent identifier
  ::ConfiguratorIface::Settings::TaskSettings TaskSettings;  // the new name

  Proto_TaskName() = default;
  explicit Proto_TaskName(const Loom::Settings::TaskID& id) : TaskId(id) {}
  Proto_TaskName(const Loom::Settings::TaskID& id,
                 const ::ConfiguratorIface::Settings::TaskSettings& settings)
      : TaskId(id), TaskSettings(settings) {}

  FABRIC_STRUCT(Proto_TaskName, (1, 0), FABRIC_FIELD_N(TaskId, 1),
                FABRIC_FIELD_N(TaskSettings, 2))
};

// A reply of one description or a list of them, with the outcome.
template <class D>
struct Proto_Description {
  D Description;
  CommandError Error;

  FABRIC_STRUCT(Proto_Description, (1, 0), FABRIC_FIELD_N(Description, 1),
                FABRIC_FIELD_N(Error, 2))
};

template <class D>
struct Proto_Descriptions {
  StructList<D> Descriptions;
  CommandError Error;

  FABRIC_STRUCT(Proto_Descriptions, (1, 0), FABRIC_FIELD_N(Descriptions, 1),
                FABRIC_FIELD_N(Error, 2))
};

using Proto_TaskDescription = Proto_Description<TaskDescription>;
using Proto_TaskDescriptions = Proto_Descriptions<TaskDescription>;
using Proto_RuntimeTaskDescription = Proto_Description<RuntimeTaskDescription>;
using Proto_RuntimeTaskDescriptions = Proto_Descriptions<RuntimeTaskDescription>;
using Proto_HistoryTaskDescription = Proto_Description<HistoryTaskDescription>;

// Carried by no command: it has no serializer instance.
struct Proto_TaskClass_Settings {
  TaskClassSettings Settings;
  CommandError Error;

  Proto_TaskClass_Settings() = default;
  explicit Proto_TaskClass_Settings(const TaskClassSettings& settings) : Settings(settings) {}
  Proto_TaskClass_Settings(const TaskClassSettings& settings, const CommandError& error)
      : Settings(settings), Error(error) {}

  FABRIC_STRUCT(Proto_TaskClass_Settings, (1, 0), FABRIC_FIELD_N(Settings, 1),
                FABRIC_FIELD_N(Error, 2))
};

// Reply of Start_Task: the identifier of the run it started.
struct Proto_StartTaskDescription {
  Loom::Settings::TaskID TaskId;
  CommandError Error;

  FABRIC_STRUCT(Proto_StartTaskDescription, (1, 0), FABRIC_FIELD_N(TaskId, 1),
                FABRIC_FIELD_N(Error, 2))
};

}  // namespace BLIface::Settings

#define BLIFACE_MESSAGE_INSTANCES_(Prefix, Name, Number, S)                  \
  LOOM_WIRE_INSTANCES(Prefix, BLIface::Settings::Proto_Get_##Name##_Settings) \
  LOOM_WIRE_INSTANCES(Prefix, BLIface::Settings::Proto_Set_##Name##_Settings) \
  LOOM_WIRE_INSTANCES(Prefix, BLIface::Settings::Proto_Create_##Name##_Settings)
#define BLIFACE_MESSAGE_INSTANCES_EXTERN_(Name, Number, S) \
  BLIFACE_MESSAGE_INSTANCES_(extern, Name, Number, S)
BLIFACE_TASK_CLASSES(BLIFACE_MESSAGE_INSTANCES_EXTERN_)
#undef BLIFACE_MESSAGE_INSTANCES_EXTERN_

LOOM_WIRE_INSTANCES(extern, BLIface::Settings::Proto_Get_Product_Settings)
LOOM_WIRE_INSTANCES(extern, BLIface::Settings::Proto_Set_Product_Settings)
LOOM_WIRE_INSTANCES(extern, BLIface::Settings::Proto_TaskName)
LOOM_WIRE_INSTANCES(extern, BLIface::Settings::Proto_TaskDescription)
LOOM_WIRE_INSTANCES(extern, BLIface::Settings::Proto_TaskDescriptions)
LOOM_WIRE_INSTANCES(extern, BLIface::Settings::Proto_StartTaskDescription)
LOOM_WIRE_INSTANCES(extern, BLIface::Settings::Proto_RuntimeTaskDescription)
LOOM_WIRE_INSTANCES(extern, BLIface::Settings::Proto_RuntimeTaskDescriptions)
LOOM_WIRE_INSTANCES(extern, BLIface::Settings::Proto_HistoryTaskDescription)
