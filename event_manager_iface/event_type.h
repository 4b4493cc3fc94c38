// Event identifiers as enumerations, generated from the event table.
//
// Two enumerations carry the same number for every event, so a value
// converts between them by number alone:
//   EventManagerIface::EventTypeEnum::Type  the template argument of the typed
//                                           events
//   Vigil::Events::EventType                names, output and filters, with
//                                           the look-ups GetTypeName and
//                                           GetTypeValue
// On the event protocol an identifier travels as an unsigned 64-bit number.
#pragma once

#include <cstddef>

#include "Loom/settings/enum_value.h"
#include "event_manager_iface/event_table.h"

namespace EventManagerIface {

struct EventTypeEnum {
  enum Type : int { HALVGARD_EVENT_TABLE(HALVGARD_EVENT_ENUMERATOR_) };
};

// Number of events in the table.
inline constexpr std::size_t kEventCount = 0 HALVGARD_EVENT_TABLE(HALVGARD_EVENT_COUNT_);
static_assert(kEventCount == 52);

}  // namespace EventManagerIface

namespace Vigil::Events {

// GetTypeName of an identifier without a row throws
// CommonFiles::Util::ItemToStringEnumError ("Cannot find description for 12 in
// enum EventType"); GetTypeValue matches the whole name ignoring case and
// throws CommonFiles::Util::StringToItemEnumError otherwise (no trimming, no
// prefixes). Both keep no state.
struct EventType {
  enum Type : int { HALVGARD_EVENT_TABLE(HALVGARD_EVENT_ENUMERATOR_) };
  LOOM_ENUMERATION(EventType, HALVGARD_EVENT_TABLE(HALVGARD_EVENT_NAME_ROW_))
};

}  // namespace Vigil::Events
