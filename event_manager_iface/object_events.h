// Payloads of the object events (2..11) and of the scan task error events
// (6147, 6148).
//
// Wire form (binary container, Loom::protocol::ProtocolSerializationStrategy):
// "__VersionInfo" 1.0 under tag 0xFF00 at every level, then the fields under
// their tags. Every object event holds the object record under tag 1
// "Object" as a nested container with its own version entry:
//   1 FileName wstring, 2 ObjectSource int, 3 AccessHost string,
//   4 AccessUser string, 5 AccessUserId int, 6 FileOwner string,
//   7 FileOwnerId int
// Names are wide strings, enumerations signed 32-bit numbers checked against
// their tables when read. A reader takes major version 1 only (any minor) and
// raises fabric::Serialization::IncompatibleVersionError otherwise, the
// nested record's version included.
//
// Output form (Loom::Settings::CheckedFileSerializationStrategy): the same
// names and nesting, no version entry, enumerations by name. Payloads are
// never read back from it.
#pragma once

#include <string>

#include "Loom/settings/enum_value.h"
#include "Loom/settings/framework_enums.h"
#include "event_manager_iface/object_event_enums.h"
#include "fabric/serialization/struct_decl.h"

namespace Vigil::Events {

using fabric::Serialization::Deserialize;
using fabric::Serialization::Serialize;
using fabric::Serialization::Serializer;
using Loom::Settings::enum_value_wrap;

// The object an event is about: which file, how it was reached, who accessed
// it and who owns it. The two user names are filled by the receiver from the
// identifiers (-1: no identifier), never by the constructors.
struct ObjectProcessingData {
  std::wstring FileName;
  enum_value_wrap<ObjectProcessedSource> ObjectSource;
  std::string AccessHost;
  std::string AccessUser;
  int AccessUserId = -1;
  std::string FileOwner;
  int FileOwnerId = -1;

  ObjectProcessingData() = default;
  ObjectProcessingData(std::wstring file_name, const ObjectProcessedSource& source)
      : FileName(std::move(file_name)), ObjectSource(source) {}
  ObjectProcessingData(std::wstring file_name, const ObjectProcessedSource& source,
                       std::string access_host, int access_user_id, int file_owner_id)
      : FileName(std::move(file_name)),
        ObjectSource(source),
        AccessHost(std::move(access_host)),
        AccessUserId(access_user_id),
        FileOwnerId(file_owner_id) {}

  FABRIC_STRUCT(ObjectProcessingData, (1, 0), FABRIC_FIELD(FileName, 1),
                FABRIC_FIELD(ObjectSource, 2), FABRIC_FIELD(AccessHost, 3),
                FABRIC_FIELD(AccessUser, 4), FABRIC_FIELD(AccessUserId, 5),
                FABRIC_FIELD(FileOwner, 6), FABRIC_FIELD(FileOwnerId, 7))
};

// Event 2 "PackedObjectDetected".
struct PackedObjectDetectedEventData {
  ObjectProcessingData Object;
  std::wstring ObjectName;
  std::wstring PackerName;

  PackedObjectDetectedEventData() = default;
  PackedObjectDetectedEventData(const ObjectProcessingData& object, std::wstring object_name,
                                std::wstring packer_name)
      : Object(object), ObjectName(std::move(object_name)), PackerName(std::move(packer_name)) {}

  FABRIC_STRUCT(PackedObjectDetectedEventData, (1, 0), FABRIC_FIELD(Object, 1),
                FABRIC_FIELD(ObjectName, 2), FABRIC_FIELD(PackerName, 3))
};

// Event 3 "ThreatDetected".
struct ThreatDetectedEventData {
  ObjectProcessingData Object;
  std::wstring ObjectName;
  std::wstring ThreatName;
  enum_value_wrap<Loom::Settings::VerdictType> VerdictType;
  enum_value_wrap<Loom::Settings::DangerLevel> DangerLevel;
  enum_value_wrap<Vigil::Events::DetectCertainty> DetectCertainty;

  ThreatDetectedEventData() = default;
  ThreatDetectedEventData(const ObjectProcessingData& object, std::wstring object_name,
                          std::wstring threat_name, const Loom::Settings::VerdictType& verdict,
                          const Loom::Settings::DangerLevel& danger,
                          const Vigil::Events::DetectCertainty& certainty)
      : Object(object),
        ObjectName(std::move(object_name)),
        ThreatName(std::move(threat_name)),
        VerdictType(verdict),
        DangerLevel(danger),
        DetectCertainty(certainty) {}

  FABRIC_STRUCT(ThreatDetectedEventData, (1, 0), FABRIC_FIELD(Object, 1),
                FABRIC_FIELD(ObjectName, 2), FABRIC_FIELD(ThreatName, 3),
                FABRIC_FIELD(VerdictType, 4), FABRIC_FIELD(DangerLevel, 5),
                FABRIC_FIELD(DetectCertainty, 6))
};

// Events 4, 5 and 6: the object's name and why it was (not) processed.
#define HALVGARD_OBJECT_REASON_EVENT_(Name, Reason)                                        \
  struct Name {                                                                             \
    ObjectProcessingData Object;                                                            \
    std::wstring ObjectName;                                                                \
    enum_value_wrap<Reason> ObjectReason;                                                   \
                                                                                            \
    Name() = default;                                                                       \
    Name(const ObjectProcessingData& object, std::wstring object_name, const Reason& reason) \
        : Object(object), ObjectName(std::move(object_name)), ObjectReason(reason) {}       \
                                                                                            \
    FABRIC_STRUCT(Name, (1, 0), FABRIC_FIELD(Object, 1), FABRIC_FIELD(ObjectName, 2),       \
                  FABRIC_FIELD(ObjectReason, 3))                                            \
  };

HALVGARD_OBJECT_REASON_EVENT_(ObjectProcessedEventData, ObjectProcessedReason)
HALVGARD_OBJECT_REASON_EVENT_(ObjectNotProcessedEventData, ObjectNotProcessedReason)
HALVGARD_OBJECT_REASON_EVENT_(ObjectProcessingErrorEventData, ObjectProcessingErrorReason)
#undef HALVGARD_OBJECT_REASON_EVENT_

// Event 7 "ObjectDisinfected".
struct ObjectDisinfectedEventData {
  ObjectProcessingData Object;
  std::wstring ObjectName;

  ObjectDisinfectedEventData() = default;
  ObjectDisinfectedEventData(const ObjectProcessingData& object, std::wstring object_name)
      : Object(object), ObjectName(std::move(object_name)) {}

  FABRIC_STRUCT(ObjectDisinfectedEventData, (1, 0), FABRIC_FIELD(Object, 1),
                FABRIC_FIELD(ObjectName, 2))
};

// Events 8 and 11: no object name, the reason at tag 2.
#define HALVGARD_OBJECT_REASON_ONLY_EVENT_(Name, Reason)                          \
  struct Name {                                                                    \
    ObjectProcessingData Object;                                                   \
    enum_value_wrap<Reason> ObjectReason;                                          \
                                                                                   \
    Name() = default;                                                              \
    Name(const ObjectProcessingData& object, const Reason& reason)                 \
        : Object(object), ObjectReason(reason) {}                                  \
                                                                                   \
    FABRIC_STRUCT(Name, (1, 0), FABRIC_FIELD(Object, 1), FABRIC_FIELD(ObjectReason, 2)) \
  };

HALVGARD_OBJECT_REASON_ONLY_EVENT_(ObjectNotDisinfectedEventData, ObjectNotDisinfectedReason)
HALVGARD_OBJECT_REASON_ONLY_EVENT_(ObjectActionsCompletedEventData, ObjectActionsCompletedReason)
#undef HALVGARD_OBJECT_REASON_ONLY_EVENT_

// Events 9 and 10: the object record alone.
#define HALVGARD_OBJECT_ONLY_EVENT_(Name)                                          \
  struct Name {                                                                    \
    ObjectProcessingData Object;                                                   \
                                                                                   \
    Name() = default;                                                              \
    explicit Name(const ObjectProcessingData& object) : Object(object) {}          \
                                                                                   \
    FABRIC_STRUCT(Name, (1, 0), FABRIC_FIELD(Object, 1))                           \
  };

HALVGARD_OBJECT_ONLY_EVENT_(ObjectDeletedEventData)
HALVGARD_OBJECT_ONLY_EVENT_(ObjectBlockedEventData)
#undef HALVGARD_OBJECT_ONLY_EVENT_

// ---- Scan task errors --------------------------------------------------------

// Why the on-access protection task failed. "IncorrectPath" is 3 here and 1
// for the on-demand task: the two tables are independent.
struct OASTaskErrorReason {
  enum Type : int {
    Unknown = 0,
    IncorrectUser = 1,
    IncorrectGroup = 2,
    IncorrectPath = 3,
    InterceptorNotFound = 4,
  };
  LOOM_ENUMERATION(OASTaskErrorReason, {Unknown, "Unknown"}, {IncorrectUser, "IncorrectUser"},
                   {IncorrectGroup, "IncorrectGroup"}, {IncorrectPath, "IncorrectPath"},
                   {InterceptorNotFound, "InterceptorNotFound"})
  operator Type() const { return GetValue(); }
};

struct ODSTaskErrorReason {
  enum Type : int { Unknown = 0, IncorrectPath = 1 };
  LOOM_ENUMERATION(ODSTaskErrorReason, {Unknown, "Unknown"}, {IncorrectPath, "IncorrectPath"})
};

// Events 6147 "OASTaskError" and 6148 "ODSTaskError": a reason and free text.
#define HALVGARD_TASK_ERROR_EVENT_(Name, Reason)                                  \
  struct Name {                                                                   \
    enum_value_wrap<Reason> Error;                                                \
    std::wstring Info;                                                            \
                                                                                  \
    Name() = default;                                                             \
    Name(const Reason& error, std::wstring info) : Error(error), Info(std::move(info)) {} \
                                                                                  \
    FABRIC_STRUCT(Name, (1, 0), FABRIC_FIELD(Error, 1), FABRIC_FIELD(Info, 2))    \
  };

HALVGARD_TASK_ERROR_EVENT_(OASTaskErrorEventData, OASTaskErrorReason)
HALVGARD_TASK_ERROR_EVENT_(ODSTaskErrorEventData, ODSTaskErrorReason)
#undef HALVGARD_TASK_ERROR_EVENT_

}  // namespace Vigil::Events
