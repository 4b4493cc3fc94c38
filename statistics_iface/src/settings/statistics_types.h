// Value types of the statistics task's commands.
//
// Wire form (ProtocolSerializationStrategy): "__VersionInfo" 1.1 under
// 0xFF00, then the fields under their tags, named after the fields;
// identifiers and counters as unsigned 64-bit, dates as signed 64-bit seconds
// since 1970-01-01 00:00:00 UTC (0: unknown), task states and reasons as
// signed 32-bit numbers checked against their tables. A reader refuses a
// major version other than 1 and reads every field whatever the minor.
#pragma once

#include "Loom/settings/enum_value.h"
#include "Loom/settings/framework_enums.h"
#include "Loom/settings/settings_instances.h"
#include "fabric/serialization/struct_decl.h"

namespace Vigil::Statistics {

using fabric::Serialization::Deserialize;
using fabric::Serialization::Serialize;
using fabric::Serialization::Serializer;

// The counters of one scan, shared by every scan-statistics structure of the
// product (the statistics task's and the business-logic service's). A
// structure derives from ScanCounters and lists VIGIL_SCAN_COUNTER_FIELDS in
// its declaration.
struct ScanCounters {
  unsigned long long ScannedObjects = 0;
  unsigned long long ThreatsFound = 0;
  unsigned long long InfectedObjects = 0;
  unsigned long long RiskwareObjects = 0;
  unsigned long long SuspiciousObjects = 0;
  unsigned long long CuredObjects = 0;
  unsigned long long MovedToQuarantine = 0;
  unsigned long long RemovedObjects = 0;
  unsigned long long NotCuredObjects = 0;  // tagged "NotCuredbjects"
  unsigned long long ScanErrors = 0;
  unsigned long long PasswordProtectedObjects = 0;
  unsigned long long CorruptedObjects = 0;
};

// Tags 1 to 12, named in words; tag 9 is spelt "NotCuredbjects" by the
// product.
#define VIGIL_SCAN_COUNTER_FIELDS                                                    \
  FABRIC_FIELD(ScannedObjects, 1), FABRIC_FIELD(ThreatsFound, 2),                    \
      FABRIC_FIELD(InfectedObjects, 3), FABRIC_FIELD(RiskwareObjects, 4),            \
      FABRIC_FIELD(SuspiciousObjects, 5), FABRIC_FIELD(CuredObjects, 6),             \
      FABRIC_FIELD(MovedToQuarantine, 7), FABRIC_FIELD(RemovedObjects, 8),           \
      FABRIC_FIELD_AS(NotCuredObjects, 9, L"NotCuredbjects"), FABRIC_FIELD(ScanErrors, 10), \
      FABRIC_FIELD(PasswordProtectedObjects, 11), FABRIC_FIELD(CorruptedObjects, 12)

// Request of GetTasksStatisticsByRuntimeTaskId: one run of a task.
struct RuntimeTaskId {
  unsigned long long Id = 0;

  RuntimeTaskId() = default;
  explicit RuntimeTaskId(unsigned long long id) : Id(id) {}

  FABRIC_STRUCT(RuntimeTaskId, (1, 1), FABRIC_FIELD(Id, 1))
};

// Reply of GetTasksStatisticsByRuntimeTaskId: the state of that run.
struct AVTasksStatisticsByTaskId {
  Loom::Settings::enum_value_wrap<Loom::Settings::TaskState> TaskState{
      Loom::Settings::TaskState::Stopped};
  Loom::Settings::enum_value_wrap<Loom::Settings::TaskStateReason> TaskStateReason{
      Loom::Settings::TaskStateReason::Unknown};
  long long Date = 0;

  FABRIC_STRUCT(AVTasksStatisticsByTaskId, (1, 1),
                FABRIC_FIELD(TaskState, 1), FABRIC_FIELD(TaskStateReason, 2),
                FABRIC_FIELD(Date, 3))
};

}  // namespace Vigil::Statistics

LOOM_WIRE_INSTANCES(extern, Vigil::Statistics::RuntimeTaskId)
LOOM_WIRE_INSTANCES(extern, Vigil::Statistics::AVTasksStatisticsByTaskId)
