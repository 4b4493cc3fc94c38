// The payloads of the framework's own events: anti-virus bases, updates,
// tasks and the application. The event manager delivers each with its event
// identifier (noted at each structure); the receiver picks the structure by
// that identifier and reads it from the event's body.
//
// Wire form (binary container, Loom::protocol::ProtocolSerializationStrategy),
// the only form that is read: "__VersionInfo" 1.0 under tag 0xFF00, then one
// entry per field under the tag given in its declaration. Integers keep their
// declared width, texts are wide strings, an enumeration is a signed 32-bit
// number, UpdateSourceData is a nested container with its own version entry.
// A reader accepts any minor version of major 1 and needs every field.
// A payload without fields is the version entry alone.
//
// Output form (Loom::Settings::CheckedFileSerializationStrategy, XML or INI):
// no version entry, every field under its entry name (the member's name),
// enumerations by name, UpdateSourceData as a nested level.
//
// Enumeration fields are held in enum_value_wrap: a constructor or a reader
// given an unlisted number throws CommonFiles::Util::ItemToStringEnumError.
#pragma once

#include <string>

#include "Loom/settings/enum_value.h"
#include "Loom/settings/framework_enums.h"
#include "Loom/settings/update_enums.h"
#include "fabric/serialization/struct_decl.h"

namespace Loom::Events::Settings {

using fabric::Serialization::Deserialize;
using fabric::Serialization::Serialize;
using fabric::Serialization::Serializer;
using Loom::Settings::enum_value_wrap;

// ---- Anti-virus bases -----------------------------------------------------

// Event 2049 "AVBasesAttached": new bases have been attached.
struct AVBasesAttachedEventData {
  long long AVBasesDate = 0;      // seconds since 1970-01-01 00:00 UTC
  unsigned int RecordsCount = 0;  // records in the attached bases

  AVBasesAttachedEventData() = default;
  AVBasesAttachedEventData(long long date, unsigned int records_count)
      : AVBasesDate(date), RecordsCount(records_count) {}

  FABRIC_STRUCT(AVBasesAttachedEventData, (1, 0),
                FABRIC_FIELD(AVBasesDate, 1), FABRIC_FIELD(RecordsCount, 2))
};

// Event 2050 "AVBasesAreOutOfDate".
struct AVBasesAreOutOfDateEventData {
  unsigned int DaysPassed = 0;

  AVBasesAreOutOfDateEventData() = default;
  explicit AVBasesAreOutOfDateEventData(unsigned int days_passed) : DaysPassed(days_passed) {}

  FABRIC_STRUCT(AVBasesAreOutOfDateEventData, (1, 0), FABRIC_FIELD(DaysPassed, 1))
};

// Event 2051 "AVBasesAreTotallyOutOfDate".
struct AVBasesAreTotallyOutOfDateEventData {
  unsigned int DaysPassed = 0;

  FABRIC_STRUCT(AVBasesAreTotallyOutOfDateEventData, (1, 0), FABRIC_FIELD(DaysPassed, 1))
};

// Event 2057 "AVBasesIntegrityCheckOK".
struct AVBasesIntegrityCheckOKEventData {
  FABRIC_STRUCT(AVBasesIntegrityCheckOKEventData, (1, 0))
};

// Event 2058 "AVBasesIntegrityCheckFailed". Tag 1 is not used: the reason
// travels under tag 2.
struct AVBasesIntegrityCheckFailedEventData {
  enum_value_wrap<Loom::Update::AVBasesIntegrityCheckFailedReason> IntegrityReason;

  FABRIC_STRUCT(AVBasesIntegrityCheckFailedEventData, (1, 0), FABRIC_FIELD(IntegrityReason, 2))
};

// Event 2063 "AVBasesRollbackCompleted".
struct AVBasesRollbackCompletedEventData {
  FABRIC_STRUCT(AVBasesRollbackCompletedEventData, (1, 0))
};

// Event 2064 "AVBasesRollbackError": the bases could not be rolled back to
// their backup copy.
struct AVBasesRollbackErrorEventData {
  enum_value_wrap<Loom::Update::AVBasesRollbackErrorReason> RollbackReason;

  FABRIC_STRUCT(AVBasesRollbackErrorEventData, (1, 0), FABRIC_FIELD(RollbackReason, 1))
};

// Event 2065 "AVBasesApplied".
struct AVBasesAppliedEventData {
  FABRIC_STRUCT(AVBasesAppliedEventData, (1, 0))
};

// No event carries it; it has no serialized form.
struct AVBasesCorruptedEventData {
  friend bool operator==(const AVBasesCorruptedEventData&, const AVBasesCorruptedEventData&) {
    return true;
  }
};

// ---- Updates ----------------------------------------------------------------

// An update source; nested in the source events, never an event itself.
struct UpdateSourceData {
  std::wstring UpdateUrl;
  enum_value_wrap<Loom::Update::UpdateSource> SourceType;

  UpdateSourceData() = default;
  UpdateSourceData(const std::wstring& url, const Loom::Update::UpdateSource& type)
      : UpdateUrl(url), SourceType(type) {}

  FABRIC_STRUCT(UpdateSourceData, (1, 0), FABRIC_FIELD(UpdateUrl, 1), FABRIC_FIELD(SourceType, 2))
};

// Event 2052 "UpdateSourceSelected": the update will use this source.
struct UpdateSourceSelectedEventData {
  UpdateSourceData Source;

  UpdateSourceSelectedEventData() = default;
  explicit UpdateSourceSelectedEventData(const UpdateSourceData& source) : Source(source) {}

  FABRIC_STRUCT(UpdateSourceSelectedEventData, (1, 0), FABRIC_FIELD(Source, 1))
};

// Event 2053 "UpdateSourceNotSelected": the source tried was not usable.
struct UpdateSourceNotSelectedEventData {
  UpdateSourceData Source;
  enum_value_wrap<Loom::Update::UpdateSourceNotSelectedReason> SourceReason;

  UpdateSourceNotSelectedEventData() = default;
  UpdateSourceNotSelectedEventData(const UpdateSourceData& source,
                                   const Loom::Update::UpdateSourceNotSelectedReason& reason)
      : Source(source), SourceReason(reason) {}

  FABRIC_STRUCT(UpdateSourceNotSelectedEventData, (1, 0),
                FABRIC_FIELD(Source, 1), FABRIC_FIELD(SourceReason, 2))
};

// Event 2054 "NothingToUpdate".
struct NothingToUpdateEventData {
  FABRIC_STRUCT(NothingToUpdateEventData, (1, 0))
};

// Event 2055 "ModuleDownloaded".
struct ModuleDownloadedEventData {
  std::wstring ModuleName;

  ModuleDownloadedEventData() = default;
  explicit ModuleDownloadedEventData(const std::wstring& module_name) : ModuleName(module_name) {}

  FABRIC_STRUCT(ModuleDownloadedEventData, (1, 0), FABRIC_FIELD(ModuleName, 1))
};

// Event 2059 "ModuleRetranslated": a module was passed on for other hosts.
struct ModuleRetranslatedEventData {
  std::wstring ModuleName;

  ModuleRetranslatedEventData() = default;
  explicit ModuleRetranslatedEventData(const std::wstring& module_name)
      : ModuleName(module_name) {}

  FABRIC_STRUCT(ModuleRetranslatedEventData, (1, 0), FABRIC_FIELD(ModuleName, 1))
};

// Event 2056 "ModuleNotDownloaded". Its reason defaults to 1, "Unknown".
struct ModuleNotDownloadedEventData {
  std::wstring ModuleName;
  enum_value_wrap<Loom::Update::ModuleNotDownloadedReason> ModuleReason;

  ModuleNotDownloadedEventData() = default;
  ModuleNotDownloadedEventData(const std::wstring& module_name,
                               const Loom::Update::ModuleNotDownloadedReason& reason)
      : ModuleName(module_name), ModuleReason(reason) {}

  FABRIC_STRUCT(ModuleNotDownloadedEventData, (1, 0),
                FABRIC_FIELD(ModuleName, 1), FABRIC_FIELD(ModuleReason, 2))
};

// Event 2060 "ModuleNotRetranslated".
struct ModuleNotRetranslatedEventData {
  std::wstring ModuleName;
  enum_value_wrap<Loom::Update::ModuleNotRetranslatedReason> ModuleReason;

  ModuleNotRetranslatedEventData() = default;
  ModuleNotRetranslatedEventData(const std::wstring& module_name,
                                 const Loom::Update::ModuleNotRetranslatedReason& reason)
      : ModuleName(module_name), ModuleReason(reason) {}

  FABRIC_STRUCT(ModuleNotRetranslatedEventData, (1, 0),
                FABRIC_FIELD(ModuleName, 1), FABRIC_FIELD(ModuleReason, 2))
};

// Event 2061 "UpdateError".
struct UpdateErrorEventData {
  std::wstring ModuleName;
  enum_value_wrap<Loom::Update::UpdateErrorReason> ErrorReason;

  UpdateErrorEventData() = default;
  UpdateErrorEventData(const std::wstring& module_name,
                       const Loom::Update::UpdateErrorReason& reason)
      : ModuleName(module_name), ErrorReason(reason) {}

  FABRIC_STRUCT(UpdateErrorEventData, (1, 0),
                FABRIC_FIELD(ModuleName, 1), FABRIC_FIELD(ErrorReason, 2))
};

// Event 2062 "RetranslationError".
struct RetranslationErrorEventData {
  std::wstring ModuleName;
  enum_value_wrap<Loom::Update::UpdateErrorReason> ErrorReason;

  RetranslationErrorEventData() = default;
  RetranslationErrorEventData(const std::wstring& module_name,
                              const Loom::Update::UpdateErrorReason& reason)
      : ModuleName(module_name), ErrorReason(reason) {}

  FABRIC_STRUCT(RetranslationErrorEventData, (1, 0),
                FABRIC_FIELD(ModuleName, 1), FABRIC_FIELD(ErrorReason, 2))
};

// ---- Tasks --------------------------------------------------------------------

// Event 6145 "TaskSettingsChanged".
struct TaskSettingsChangedEventData {
  long long PersistentTaskId = 0;

  TaskSettingsChangedEventData() = default;
  explicit TaskSettingsChangedEventData(long long persistent_task_id)
      : PersistentTaskId(persistent_task_id) {}

  FABRIC_STRUCT(TaskSettingsChangedEventData, (1, 0), FABRIC_FIELD(PersistentTaskId, 1))
};

// Event 6146 "TaskStateChanged".
struct TaskStateEventData {
  enum_value_wrap<Loom::Settings::TaskState> TaskState{Loom::Settings::TaskState::Stopped};
  enum_value_wrap<Loom::Settings::TaskState> PrevTaskState{Loom::Settings::TaskState::Stopped};
  enum_value_wrap<Loom::Settings::TaskStateReason> TaskStateReason;

  TaskStateEventData() = default;
  // The previous state is "Stopped".
  TaskStateEventData(const Loom::Settings::TaskStateReason& reason,
                     const Loom::Settings::TaskState& state)
      : TaskState(state), TaskStateReason(reason) {}
  // Note the order: reason, previous state, new state.
  TaskStateEventData(const Loom::Settings::TaskStateReason& reason,
                     const Loom::Settings::TaskState& previous_state,
                     const Loom::Settings::TaskState& state)
      : TaskState(state), PrevTaskState(previous_state), TaskStateReason(reason) {}

  FABRIC_STRUCT(TaskStateEventData, (1, 0),
                FABRIC_FIELD(TaskState, 1), FABRIC_FIELD(PrevTaskState, 2),
                FABRIC_FIELD(TaskStateReason, 3))
};

// ---- The application ----------------------------------------------------------

// Event 7169 "ApplicationStarted". The field only holds a place.
struct ApplicationStartedEventData {
  int Unused = 0;

  FABRIC_STRUCT(ApplicationStartedEventData, (1, 0), FABRIC_FIELD(Unused, 1))
};

// Event 7170 "ApplicationShutdown". The field only holds a place.
struct ApplicationShutdownEventData {
  int Unused = 0;

  FABRIC_STRUCT(ApplicationShutdownEventData, (1, 0), FABRIC_FIELD(Unused, 1))
};

// Event 7171 "ApplicationSettingsChanged": the product-wide settings changed.
struct ApplicationSettingsChangedEventData {
  FABRIC_STRUCT(ApplicationSettingsChangedEventData, (1, 0))
};

}  // namespace Loom::Events::Settings
