// Payloads of the event storage's rotation events (7269, 7270).
//
// Wire form (Loom::protocol::ProtocolSerializationStrategy): "__VersionInfo"
// 1.0 under tag 0xFF00, "Path" as a narrow string (its bytes pass unchanged),
// the dates as signed 64-bit seconds since 1970-01-01 00:00 UTC, "Reason" as a
// signed 32-bit number checked when read. Output form: no version entry,
// "Reason" by name.
#pragma once

#include <string>

#include "Loom/settings/enum_value.h"
#include "fabric/serialization/struct_decl.h"

namespace Vigil::Events::EventStorage {

// There is no 0: a default object holds the first row, "Manual".
struct RotateReason {
  enum Type : int { Manual = 1, Size = 2, Date = 3 };
  LOOM_ENUMERATION(RotateReason, {Manual, "Manual"}, {Size, "Size"}, {Date, "Date"})
};

}  // namespace Vigil::Events::EventStorage

namespace Vigil::EventStorage::Events {

using fabric::Serialization::Deserialize;
using fabric::Serialization::Serialize;
using fabric::Serialization::Serializer;
using Loom::Settings::enum_value_wrap;
using Vigil::Events::EventStorage::RotateReason;

// Event 7269: events were moved out of the store into a file.
struct EventsMoved {
  std::string Path;
  long long BeginDate = 0;
  long long EndDate = 0;
  enum_value_wrap<RotateReason> Reason;

  EventsMoved() = default;
  EventsMoved(std::string path, long long begin_date, long long end_date,
              const RotateReason& reason)
      : Path(std::move(path)), BeginDate(begin_date), EndDate(end_date), Reason(reason) {}

  FABRIC_STRUCT(EventsMoved, (1, 0), FABRIC_FIELD(Path, 1), FABRIC_FIELD(BeginDate, 2),
                FABRIC_FIELD(EndDate, 3), FABRIC_FIELD(Reason, 4))
};

// Event 7270: events were erased from the store.
struct EventsErased {
  long long BeginDate = 0;
  long long EndDate = 0;
  enum_value_wrap<RotateReason> Reason;

  EventsErased() = default;
  EventsErased(long long begin_date, long long end_date, const RotateReason& reason)
      : BeginDate(begin_date), EndDate(end_date), Reason(reason) {}

  FABRIC_STRUCT(EventsErased, (1, 0), FABRIC_FIELD(BeginDate, 1), FABRIC_FIELD(EndDate, 2),
                FABRIC_FIELD(Reason, 3))
};

}  // namespace Vigil::EventStorage::Events
