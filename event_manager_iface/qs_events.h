// Payloads of the quarantine scan events (5221..5226).
//
// Wire form (Loom::protocol::ProtocolSerializationStrategy): "__VersionInfo"
// 1.0 under tag 0xFF00 at every level; the object is a nested container under
// tag 1 "Object" holding its own version, "ID" (u64) and "FileName" (wide
// string); "ThreatNames" is a narrow string; enumerations are signed 32-bit
// numbers checked when read. Output form: no version entry, enumerations by
// name.
#pragma once

#include <string>

#include "Loom/settings/enum_value.h"
#include "Loom/settings/framework_enums.h"
#include "event_manager_iface/object_event_enums.h"
#include "event_manager_iface/quarantine_events.h"
#include "fabric/serialization/struct_decl.h"

namespace Vigil::QS::Events {

using fabric::Serialization::Deserialize;
using fabric::Serialization::Serialize;
using fabric::Serialization::Serializer;
using Loom::Settings::enum_value_wrap;

// One quarantined object as the scan task names it; the whole payload of the
// events 5223..5226. The default identifier has all 64 bits set.
struct QSObject {
  unsigned long long ID = ~0ULL;
  std::wstring FileName;

  QSObject() = default;
  QSObject(unsigned long long id, std::wstring file_name)
      : ID(id), FileName(std::move(file_name)) {}

  FABRIC_STRUCT(QSObject, (1, 0), FABRIC_FIELD(ID, 1), FABRIC_FIELD(FileName, 2))
};

// Event 5221: the rescan found a threat. The verdict comes before the danger
// level here, unlike the quarantine's AddObject.
struct ThreatDetected {
  QSObject Object;
  std::string ThreatNames;
  enum_value_wrap<Vigil::Events::Quarantine::ObjectType> OriginalType;
  enum_value_wrap<Loom::Settings::VerdictType> VerdictType;
  enum_value_wrap<Loom::Settings::DangerLevel> DangerLevel;
  enum_value_wrap<Vigil::Events::DetectCertainty> DetectCertainty;

  ThreatDetected() = default;
  // The second argument fills "OriginalType" (tag 3), the third "ThreatNames"
  // (tag 2); the fields are built in declaration order, so the first
  // enumeration outside its table in field order is the one reported.
  ThreatDetected(const QSObject& object, const Vigil::Events::Quarantine::ObjectType& original_type,
                 std::string threat_names, const Loom::Settings::VerdictType& verdict,
                 const Loom::Settings::DangerLevel& danger,
                 const Vigil::Events::DetectCertainty& certainty)
      : Object(object),
        ThreatNames(std::move(threat_names)),
        OriginalType(original_type),
        VerdictType(verdict),
        DangerLevel(danger),
        DetectCertainty(certainty) {}

  FABRIC_STRUCT(ThreatDetected, (1, 0), FABRIC_FIELD(Object, 1), FABRIC_FIELD(ThreatNames, 2),
                FABRIC_FIELD(OriginalType, 3), FABRIC_FIELD(VerdictType, 4),
                FABRIC_FIELD(DangerLevel, 5), FABRIC_FIELD(DetectCertainty, 6))
};

// Event 5222: the rescan failed to process the object.
struct ObjectProcessingError {
  QSObject Object;
  enum_value_wrap<Vigil::Events::ObjectProcessingErrorReason> Reason{
      Vigil::Events::ObjectProcessingErrorReason::Unknown};

  ObjectProcessingError() = default;
  ObjectProcessingError(const QSObject& object,
                        const Vigil::Events::ObjectProcessingErrorReason& reason)
      : Object(object), Reason(reason) {}

  FABRIC_STRUCT(ObjectProcessingError, (1, 0), FABRIC_FIELD(Object, 1), FABRIC_FIELD(Reason, 2))
};

}  // namespace Vigil::QS::Events
