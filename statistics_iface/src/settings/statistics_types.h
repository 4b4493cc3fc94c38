// Value types of the statistics task's commands.
//
// Wire form (ProtocolSerializationStrategy): "__VersionInfo" 1.1 under
// 0xFF00, then the fields under their tags, named after the fields;
// identifiers and counters as unsigned 64-bit, dates as signed 64-bit seconds
// since 1970-01-01 00:00:00 UTC (0: unknown), task states and reasons as
// signed 32-bit numbers checked against their tables. A reader refuses a
// major version other than 1 and reads every field whatever the minor.
#pragma once

#include <string>

#include "Loom/settings/enum_value.h"
#include "Loom/settings/framework_enums.h"
#include "Loom/settings/settings_instances.h"
#include "Loom/settings/update_enums.h"
#include "fabric/serialization/struct_decl.h"

namespace Vigil::Statistics {

using fabric::Serialization::Deserialize;
using fabric::Serialization::Serialize;
using fabric::Serialization::Serializer;
using fabric::Serialization::StructList;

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

// Request of GetODSTasksStatisticsByTaskId: one task.
struct TaskId {
  unsigned long long Id = 0;

  TaskId() = default;
  explicit TaskId(unsigned long long id) : Id(id) {}

  FABRIC_STRUCT(TaskId, (1, 1), FABRIC_FIELD(Id, 1))
};

// The period of most requests.
struct DateInterval {
  long long BeginDate = 0;
  long long EndDate = 0;

  DateInterval() = default;
  DateInterval(long long begin_date, long long end_date)
      : BeginDate(begin_date), EndDate(end_date) {}

  FABRIC_STRUCT(DateInterval, (1, 1), FABRIC_FIELD(BeginDate, 1), FABRIC_FIELD(EndDate, 2))
};

// Request of GetTopViruses: the period and the length of the top list.
struct DateIntervalSegments {
  Vigil::Statistics::DateInterval DateInterval;
  long long SegmentsNumber = 0;

  DateIntervalSegments() = default;
  DateIntervalSegments(const Vigil::Statistics::DateInterval& interval, long long segments)
      : DateInterval(interval), SegmentsNumber(segments) {}

  FABRIC_STRUCT(DateIntervalSegments, (1, 1), FABRIC_FIELD(DateInterval, 1),
                FABRIC_FIELD(SegmentsNumber, 2))
};

// Request of GetUpdateTasksStatisticsByTaskId.
struct DateIntervalTaskId {
  Vigil::Statistics::DateInterval DateInterval;
  Vigil::Statistics::TaskId TaskId;

  DateIntervalTaskId() = default;
  DateIntervalTaskId(const Vigil::Statistics::DateInterval& interval,
                     const Vigil::Statistics::TaskId& task_id)
      : DateInterval(interval), TaskId(task_id) {}

  FABRIC_STRUCT(DateIntervalTaskId, (1, 1), FABRIC_FIELD(DateInterval, 1),
                FABRIC_FIELD(TaskId, 2))
};

// Reply of GetProductInfo.
struct AVProductInfo {
  std::wstring AVProductName;
  std::wstring AVProductVersion;
  long long AVProductInstallationDate = 0;

  FABRIC_STRUCT(AVProductInfo, (1, 1), FABRIC_FIELD(AVProductName, 1),
                FABRIC_FIELD(AVProductVersion, 2), FABRIC_FIELD(AVProductInstallationDate, 3))
};

// The scan replies: four distinct types over the same counters.
#define VIGIL_SCAN_STATISTICS(Name)                               \
  struct Name : ScanCounters {                                    \
    FABRIC_STRUCT(Name, (1, 1), VIGIL_SCAN_COUNTER_FIELDS)        \
  };
VIGIL_SCAN_STATISTICS(AVProductStatistics)
VIGIL_SCAN_STATISTICS(AVOASTasksStatistics)
VIGIL_SCAN_STATISTICS(AVODSTasksStatistics)
VIGIL_SCAN_STATISTICS(AVODSTasksStatisticsByTaskId)
#undef VIGIL_SCAN_STATISTICS

// Reply of GetQuarantineStatistics; tag 3 is spelt "ManualySavedObjects" by
// the product.
struct AVQuarantineStatistics {
  unsigned long long ObjectsInQuarantine = 0;
  unsigned long long AutoSavedObjects = 0;
  unsigned long long ManualySavedObjects = 0;
  unsigned long long RestoredObjects = 0;
  unsigned long long RemovedObjects = 0;
  unsigned long long InfectedObjects = 0;
  unsigned long long RiskwareObjects = 0;
  unsigned long long SuspiciousObjects = 0;
  unsigned long long CurableObjects = 0;
  unsigned long long PasswordProtectedObjects = 0;
  unsigned long long CorruptedObjects = 0;
  unsigned long long FalseDetectedObjects = 0;

  FABRIC_STRUCT(AVQuarantineStatistics, (1, 1), FABRIC_FIELD(ObjectsInQuarantine, 1),
                FABRIC_FIELD(AutoSavedObjects, 2), FABRIC_FIELD(ManualySavedObjects, 3),
                FABRIC_FIELD(RestoredObjects, 4), FABRIC_FIELD(RemovedObjects, 5),
                FABRIC_FIELD(InfectedObjects, 6), FABRIC_FIELD(RiskwareObjects, 7),
                FABRIC_FIELD(SuspiciousObjects, 8), FABRIC_FIELD(CurableObjects, 9),
                FABRIC_FIELD(PasswordProtectedObjects, 10), FABRIC_FIELD(CorruptedObjects, 11),
                FABRIC_FIELD(FalseDetectedObjects, 12))
};

// Reply of GetBackupStatistics.
struct AVBackupStatistics {
  unsigned long long ObjectsInBackup = 0;
  unsigned long long RestoredObjects = 0;
  unsigned long long RemovedObjects = 0;
  unsigned long long InfectedObjects = 0;
  unsigned long long RiskwareObjects = 0;
  unsigned long long SuspiciousObjects = 0;

  FABRIC_STRUCT(AVBackupStatistics, (1, 1), FABRIC_FIELD(ObjectsInBackup, 1),
                FABRIC_FIELD(RestoredObjects, 2), FABRIC_FIELD(RemovedObjects, 3),
                FABRIC_FIELD(InfectedObjects, 4), FABRIC_FIELD(RiskwareObjects, 5),
                FABRIC_FIELD(SuspiciousObjects, 6))
};

// Reply of GetUpdateStatistics and GetUpdateTasksStatisticsByTaskId.
struct AVUpdateStatistics {
  long long CurrentAVBasesDate = 0;
  long long LastUpdateAVBasesDate = 0;
  Loom::Settings::enum_value_wrap<Loom::Update::AVBasesState> CurrentBasesState{
      Loom::Update::AVBasesState::Unknown};
  unsigned long long CurrentBasesRecords = 0;
  unsigned long long UpdateAttempts = 0;
  unsigned long long SuccessfulUpdates = 0;
  unsigned long long UpdateManualStops = 0;
  unsigned long long FailedUpdates = 0;

  FABRIC_STRUCT(AVUpdateStatistics, (1, 1), FABRIC_FIELD(CurrentAVBasesDate, 1),
                FABRIC_FIELD(LastUpdateAVBasesDate, 2), FABRIC_FIELD(CurrentBasesState, 3),
                FABRIC_FIELD(CurrentBasesRecords, 4), FABRIC_FIELD(UpdateAttempts, 5),
                FABRIC_FIELD(SuccessfulUpdates, 6), FABRIC_FIELD(UpdateManualStops, 7),
                FABRIC_FIELD(FailedUpdates, 8))
};

// One entry of the top list.
struct AVVirusesStatistics {
  std::wstring VirusName;
  unsigned long long InfectedObjects = 0;

  FABRIC_STRUCT(AVVirusesStatistics, (1, 1), FABRIC_FIELD(VirusName, 1),
                FABRIC_FIELD(InfectedObjects, 2))
};

// Reply of GetTopViruses, in the order received.
struct AVVirusesStatisticsArray {
  StructList<AVVirusesStatistics> StatisticsArray;

  FABRIC_STRUCT(AVVirusesStatisticsArray, (1, 1), FABRIC_FIELD(StatisticsArray, 1))
};

// Records of one kind with the interval they cover; no command carries them.
template <class Record>
struct StatisticsArray {
  StructList<Record> Records;
  DateIntervalSegments Interval;

  friend bool operator==(const StatisticsArray&, const StatisticsArray&) = default;
};
using AVProductStatisticsArray = StatisticsArray<AVProductStatistics>;
using AVQuarantineStatisticsArray = StatisticsArray<AVQuarantineStatistics>;
using AVOASTasksStatisticsArray = StatisticsArray<AVOASTasksStatistics>;
using AVODSTasksStatisticsArray = StatisticsArray<AVODSTasksStatistics>;
using AVBackupStatisticsArray = StatisticsArray<AVBackupStatistics>;
using AVUpdateStatisticsArray = StatisticsArray<AVUpdateStatistics>;

// Request of GetODSTasksStatisticsByRuntimeTaskId and
// GetTasksStatisticsByRuntimeTaskId: one run of a task.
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
LOOM_WIRE_INSTANCES(extern, Vigil::Statistics::TaskId)
LOOM_WIRE_INSTANCES(extern, Vigil::Statistics::DateInterval)
LOOM_WIRE_INSTANCES(extern, Vigil::Statistics::DateIntervalSegments)
LOOM_WIRE_INSTANCES(extern, Vigil::Statistics::DateIntervalTaskId)
LOOM_WIRE_INSTANCES(extern, Vigil::Statistics::AVProductInfo)
LOOM_WIRE_INSTANCES(extern, Vigil::Statistics::AVProductStatistics)
LOOM_WIRE_INSTANCES(extern, Vigil::Statistics::AVOASTasksStatistics)
LOOM_WIRE_INSTANCES(extern, Vigil::Statistics::AVODSTasksStatistics)
LOOM_WIRE_INSTANCES(extern, Vigil::Statistics::AVODSTasksStatisticsByTaskId)
LOOM_WIRE_INSTANCES(extern, Vigil::Statistics::AVQuarantineStatistics)
LOOM_WIRE_INSTANCES(extern, Vigil::Statistics::AVBackupStatistics)
LOOM_WIRE_INSTANCES(extern, Vigil::Statistics::AVUpdateStatistics)
LOOM_WIRE_INSTANCES(extern, Vigil::Statistics::AVVirusesStatistics)
LOOM_WIRE_INSTANCES(extern, Vigil::Statistics::AVVirusesStatisticsArray)
