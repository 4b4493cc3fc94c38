// How grave each event of the event table is: the severity at which the
// product keeps it in its event log, which is also the kind of balloon the
// desktop client shows it as (Info an information balloon, Warning a
// warning, Critical a critical one). One table for both, so that the log's
// severity filter shows what the balloons called the same events.
//
// Whether an event pops up at all is the client's own choice (its level and
// category columns); how grave it is does not depend on that.
#pragma once

#include "event_manager_iface/event_table.h"
#include "event_manager_iface/event_type.h"
#include "event_storage/src/stored_events.h"

namespace Vigil::EventStorage {

// The severity column of the event table; 0 (no severity) for an identifier
// the table does not hold.
constexpr Severity::Type SeverityOf(EventManagerIface::EventTypeEnum::Type id) {
  switch (id) {
#define HALVGARD_SEVERITY_CASE_(id, name, suffix, payload, severity, level, category) \
  case EventManagerIface::EventTypeEnum::et##suffix:                                 \
    return Severity::severity;
    HALVGARD_EVENT_TABLE_SHOWN(HALVGARD_SEVERITY_CASE_)
#undef HALVGARD_SEVERITY_CASE_
  }
  return Severity::Type(0);
}

}  // namespace Vigil::EventStorage
