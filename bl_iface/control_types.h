// Bodies of the business-logic service's product operations: scanning files
// on request, rolling back the anti-virus bases, task schedules, exporting and
// importing the product's settings.
//
// Wire form (ProtocolSerializationStrategy): "__VersionInfo" under 0xFF00
// first, then the fields under tags named by their numbers ("1", "2", ...),
// except the scan counters, which are named in words. Result types travel as
// signed 32-bit numbers read back unchecked, other enumerations as checked
// numbers. A reader refuses a major version other than 1; where a reply's
// fields came with minor 1, a reply stored as 1.0 leaves every field at its
// default (so a 1.0 CommandError reads as success, a 1.0 ScanResult as a
// success with every counter 0).
//
// Command           id        request                 reply
// ScanFile          0x200011  ScanRequest             ScanResult
// BasesRollback     0x200001  (none)                  CommandError
// AddSchedule       0x200003  TaskRules               CommandError
// GetSchedule       0x200004  Loom::Settings::TaskID  TaskRulesAndError
// PredictSchedule   0x200006  Schedule::ScheduleQuery QueryResultAndError
// ExportProduct     0x200016  Filename                CommandError
// ImportProduct     0x200017  Filename                CommandError
#pragma once

#include <string>
#include <vector>

#include "Loom/settings/command_error.h"
#include "Loom/settings/enum_value.h"
#include "Loom/settings/framework_enums.h"
#include "Loom/settings/settings_instances.h"
#include "Loom/settings/task_id.h"
#include "configurator_iface/src/oas_settings.h"
#include "configurator_iface/src/scan_settings.h"
#include "configurator_iface/src/settings_common.h"
#include "schedule/src/settings/schedule_settings.h"
#include "fabric/serialization/struct_decl.h"
#include "statistics_iface/src/settings/statistics_types.h"

namespace Vigil::Settings {

namespace Protocol {

// The result type of a product operation: 1 is success; the service defines
// the others, which clients show as numbers.
struct ErrorType {
  enum Type : int { Ok = 1 };
};

}  // namespace Protocol

// The result of a product operation; its description is wide text.
using CommandError = Loom::Settings::CommandErrorRecord<Protocol::ErrorType, std::wstring>;

// Request of ScanFile: paths to scan and what to do with a threat found.
struct ScanRequest {
  std::vector<std::string> Files;
  enum_value_wrap<ODS::Action> Action{ODS::Action::Skip};

  ScanRequest() = default;
  explicit ScanRequest(const std::vector<std::string>& files) : Files(files) {}
  ScanRequest(const std::vector<std::string>& files, ODS::Action::Type action)
      : Files(files), Action(action) {}

  FABRIC_STRUCT(ScanRequest, (1, 1), FABRIC_FIELD_N(Files, 1), FABRIC_FIELD_N(Action, 2))
};

// The counters of one scan on request; read whatever the minor version.
struct AVODSTasksStatisticsByTaskId : Vigil::Statistics::ScanCounters {
  FABRIC_STRUCT(AVODSTasksStatisticsByTaskId, (1, 1), VIGIL_SCAN_COUNTER_FIELDS)
};

// Reply of ScanFile.
struct ScanResult {
  CommandError Error;
  AVODSTasksStatisticsByTaskId Statistics;

  ScanResult() = default;
  ScanResult(const CommandError& error, const AVODSTasksStatisticsByTaskId& statistics)
      : Error(error), Statistics(statistics) {}

  FABRIC_STRUCT(ScanResult, (1, 1),
                FABRIC_FIELD_N(Error, 1).SinceMinor(1),
                FABRIC_FIELD_N(Statistics, 2).SinceMinor(1))
};

// Request of ExportProduct and ImportProduct: the file to write the
// product's settings to or read them from.
struct Filename {
  std::string Path;

  Filename() = default;
  explicit Filename(const std::string& path) : Path(path) {}

  FABRIC_STRUCT(Filename, (1, 1), FABRIC_FIELD_N(Path, 1))
};

// Request of AddSchedule: the schedule of one task.
struct TaskRules {
  Loom::Settings::TaskID TaskId;
  ::Vigil::Settings::Schedule::ScheduleSettings Schedule;
  bool Flag = true;  // every client of this system leaves it set

  FABRIC_STRUCT(TaskRules, (1, 2),
                FABRIC_FIELD_N(TaskId, 1), FABRIC_FIELD_N(Schedule, 2), FABRIC_FIELD_N(Flag, 3))
};

// Reply of GetSchedule, whose request is the task's Loom::Settings::TaskID.
struct TaskRulesAndError {
  Loom::Settings::TaskID TaskId;
  ::Vigil::Settings::Schedule::ScheduleSettings Schedule;
  CommandError Error;

  TaskRulesAndError() = default;
  explicit TaskRulesAndError(const CommandError& error) : Error(error) {}

  FABRIC_STRUCT(TaskRulesAndError, (1, 1),
                FABRIC_FIELD_N(TaskId, 1).SinceMinor(1),
                FABRIC_FIELD_N(Schedule, 2).SinceMinor(1),
                FABRIC_FIELD_N(Error, 3).SinceMinor(1))
};

// Reply of PredictSchedule, whose request is a Schedule::ScheduleQuery.
struct QueryResultAndError {
  ::Vigil::Settings::Schedule::QueryResult Result;
  CommandError Error;

  QueryResultAndError() = default;
  explicit QueryResultAndError(const CommandError& error) : Error(error) {}

  FABRIC_STRUCT(QueryResultAndError, (1, 1),
                FABRIC_FIELD_N(Result, 1).SinceMinor(1), FABRIC_FIELD_N(Error, 2).SinceMinor(1))
};

// ---- Values that no command of this system sends ------------------------------
// Their declarations give them equality; no instance of a serializer is kept.

struct ODSProgressInfo {
  unsigned int Progress = 0;
  CommandError Error;

  ODSProgressInfo() = default;
  ODSProgressInfo(unsigned int progress, const CommandError& error)
      : Progress(progress), Error(error) {}

  FABRIC_STRUCT(ODSProgressInfo, (1, 0), FABRIC_FIELD_N(Progress, 1), FABRIC_FIELD_N(Error, 2))
};

struct ListerID {
  unsigned int Id = 0;
  CommandError Error;

  ListerID() = default;
  ListerID(unsigned int id, const CommandError& error) : Id(id), Error(error) {}

  FABRIC_STRUCT(ListerID, (1, 0), FABRIC_FIELD_N(Id, 1), FABRIC_FIELD_N(Error, 2))
};

struct ListerData {
  std::string Path;
  bool Recursive = false;
  bool FilesOnly = false;
  std::string Mask;

  ListerData() = default;
  ListerData(const std::string& path, bool recursive, bool files_only, const std::string& mask)
      : Path(path), Recursive(recursive), FilesOnly(files_only), Mask(mask) {}

  FABRIC_STRUCT(ListerData, (1, 0), FABRIC_FIELD_N(Path, 1), FABRIC_FIELD_N(Recursive, 2),
                FABRIC_FIELD_N(FilesOnly, 3), FABRIC_FIELD_N(Mask, 4))
};

struct ListerChunk {
  unsigned int Id = 0;
  unsigned int Count = 0;

  ListerChunk() = default;
  ListerChunk(unsigned int id, unsigned int count) : Id(id), Count(count) {}

  FABRIC_STRUCT(ListerChunk, (1, 0), FABRIC_FIELD_N(Id, 1), FABRIC_FIELD_N(Count, 2))
};

struct DirectoryEntry {
  std::string Name;
  unsigned int Type = 0;
  unsigned int Size = 0;
  unsigned int Time = 0;
  unsigned int Attributes = 0;

  DirectoryEntry() = default;
  DirectoryEntry(const std::string& name, unsigned int type, unsigned int size,
                 unsigned int time, unsigned int attributes)
      : Name(name), Type(type), Size(size), Time(time), Attributes(attributes) {}

  FABRIC_STRUCT(DirectoryEntry, (1, 0), FABRIC_FIELD_N(Name, 1), FABRIC_FIELD_N(Type, 2),
                FABRIC_FIELD_N(Size, 3), FABRIC_FIELD_N(Time, 4), FABRIC_FIELD_N(Attributes, 5))
};

struct DirectoryEntries {
  StructList<DirectoryEntry> Entries;
  CommandError Error;

  FABRIC_STRUCT(DirectoryEntries, (1, 0), FABRIC_FIELD_N(Entries, 1), FABRIC_FIELD_N(Error, 2))
};

struct SharedEntry {
  std::string Name;
  std::string Path;

  SharedEntry() = default;
  SharedEntry(const std::string& name, const std::string& path) : Name(name), Path(path) {}

  FABRIC_STRUCT(SharedEntry, (1, 0), FABRIC_FIELD_N(Name, 1), FABRIC_FIELD_N(Path, 2))
};

struct SharedEntries {
  StructList<SharedEntry> Entries;

  FABRIC_STRUCT(SharedEntries, (1, 0), FABRIC_FIELD_N(Entries, 1))
};

struct Names {
  std::vector<std::string> List;

  FABRIC_STRUCT(Names, (1, 0), FABRIC_FIELD_N(List, 1))
};

struct ProductInfo {
  std::wstring Name;
  std::wstring Version;
  std::wstring BasesDate;
  std::wstring LicenseInfo;

  FABRIC_STRUCT(ProductInfo, (1, 0), FABRIC_FIELD_N(Name, 1), FABRIC_FIELD_N(Version, 2),
                FABRIC_FIELD_N(BasesDate, 3), FABRIC_FIELD_N(LicenseInfo, 4))
};

struct RollbackStatus {
  bool Available = false;

  FABRIC_STRUCT(RollbackStatus, (1, 0), FABRIC_FIELD_N(Available, 1))
};

struct TaskFlag {
  Loom::Settings::TaskID TaskId;
  Loom::Settings::TaskFlagType Flag;  // no defined value until set
  bool Value = false;
  int Data = 0;

  TaskFlag() = default;
  TaskFlag(const Loom::Settings::TaskID& task_id, Loom::Settings::TaskFlagType flag, bool value,
           int data)
      : TaskId(task_id), Flag(flag), Value(value), Data(data) {}

  FABRIC_STRUCT(TaskFlag, (1, 0), FABRIC_FIELD_N(TaskId, 1), FABRIC_FIELD_N(Flag, 2),
                FABRIC_FIELD_N(Value, 3), FABRIC_FIELD_N(Data, 4))
};

struct TaskFlags {
  Loom::Settings::TaskID TaskId;
  unsigned long long Flags = 0;
  int Data = 0;

  TaskFlags() = default;
  TaskFlags(const Loom::Settings::TaskID& task_id, unsigned long long flags, int data)
      : TaskId(task_id), Flags(flags), Data(data) {}

  FABRIC_STRUCT(TaskFlags, (1, 0), FABRIC_FIELD_N(TaskId, 1), FABRIC_FIELD_N(Flags, 2),
                FABRIC_FIELD_N(Data, 3))
};

struct OASPolicyData {
  OASSettings Settings;
  bool Locked = false;
  bool Enforced = false;
  bool Inherited = false;

  FABRIC_STRUCT(OASPolicyData, (1, 0), FABRIC_FIELD_N(Settings, 1), FABRIC_FIELD_N(Locked, 2),
                FABRIC_FIELD_N(Enforced, 3), FABRIC_FIELD_N(Inherited, 4))
};

struct ZRPolicyData {
  bool Active = false;
  OASPolicyData OASPolicy;

  FABRIC_STRUCT(ZRPolicyData, (1, 0), FABRIC_FIELD_N(Active, 1), FABRIC_FIELD_N(OASPolicy, 2))
};

}  // namespace Vigil::Settings

LOOM_WIRE_INSTANCES(extern, Vigil::Settings::CommandError)
LOOM_WIRE_INSTANCES(extern, Vigil::Settings::ScanRequest)
LOOM_WIRE_INSTANCES(extern, Vigil::Settings::ScanResult)
LOOM_WIRE_INSTANCES(extern, Vigil::Settings::Filename)
LOOM_WIRE_INSTANCES(extern, Vigil::Settings::TaskRules)
LOOM_WIRE_INSTANCES(extern, Vigil::Settings::TaskRulesAndError)
LOOM_WIRE_INSTANCES(extern, Vigil::Settings::QueryResultAndError)
