// How grave each event of the event table is: the severity at which the
// product keeps it in its event log, which is also the kind of balloon the
// desktop client shows it as (Info an information balloon, Warning a
// warning, Critical a critical one). One table for both, so that the log's
// severity filter shows what the balloons called the same events.
//
// Whether an event pops up at all is the client's own choice (its level and
// category tests); how grave it is does not depend on that: an object moved
// to quarantine pops up only at the debug level, but as a warning, and is
// kept as one.
#pragma once

#include "event_manager_iface/event_type.h"
#include "event_storage/src/stored_events.h"

namespace Vigil::EventStorage {

constexpr Severity::Type SeverityOf(EventManagerIface::EventTypeEnum::Type id) {
  using T = EventManagerIface::EventTypeEnum;
  constexpr auto I = Severity::Info;
  constexpr auto W = Severity::Warning;
  constexpr auto C = Severity::Critical;
  switch (id) {
    case T::etAVBasesAttachedEvent: return I;
    case T::etAVBasesAreOutOfDateEvent: return W;
    case T::etAVBasesAreTotallyOutOfDateEvent: return C;
    case T::etUpdateSourceSelectedEvent: return I;
    case T::etUpdateSourceNotSelectedEvent: return W;
    case T::etNothingToUpdateEvent: return I;
    case T::etModuleDownloadedEvent: return I;
    case T::etModuleNotDownloadedEvent: return W;
    case T::etAVBasesIntegrityCheckOKEvent: return I;
    case T::etAVBasesIntegrityCheckFailedEvent: return C;
    case T::etModuleRetranslatedEvent: return I;
    case T::etModuleNotRetranslatedEvent: return W;
    case T::etUpdateErrorEvent: return C;
    case T::etRetranslationErrorEvent: return C;
    case T::etAVBasesRollbackCompletedEvent: return I;
    case T::etAVBasesRollbackErrorEvent: return C;
    case T::etAVBasesAppliedEvent: return I;

    case T::etPackedObjectDetectedEvent: return I;
    case T::etThreatDetectedEvent: return W;
    case T::etObjectProcessedEvent: return I;
    case T::etObjectNotProcessedEvent: return I;
    case T::etObjectProcessingErrorEvent: return W;
    case T::etObjectDisinfectedEvent: return W;
    case T::etObjectNotDisinfectedEvent: return W;
    case T::etObjectDeletedEvent: return W;
    case T::etObjectBlockedEvent: return W;
    case T::etObjectActionsCompletedEvent: return I;

    case T::etTaskSettingsChangedEvent: return I;
    case T::etTaskStateChangedEvent: return I;  // the on-access warning is the client's own
    case T::etOASTaskErrorEvent: return W;
    case T::etODSTaskErrorEvent: return W;

    case T::etApplicationStartedEvent: return I;
    case T::etApplicationShutdownEvent: return I;
    case T::etApplicationSettingsChangedEvent: return I;

    case T::etObjectAddedToQuarantine: return W;
    case T::etObjectAddedToBackup: return W;
    case T::etObjectRemovedFromQuarantine: return W;
    case T::etObjectRemovedFromBackup: return W;
    case T::etObjectRestoredFromQuarantine: return W;
    case T::etObjectRestoredFromBackup: return W;
    case T::etSizeLimitReached: return C;
    case T::etSoftSizeLimitExceeded: return W;
    case T::etObjectAddToQuarantineFailed: return W;
    case T::etObjectAddToBackupFailed: return W;

    case T::etThreatDetected: return W;
    case T::etObjectProcessingError: return W;
    case T::etObjectCurable: return W;
    case T::etFalseDetect: return W;
    case T::etPasswordProtected: return W;
    case T::etCorrupted: return W;

    case T::etEventsMoved: return I;
    case T::etEventsErased: return I;
  }
  throw "an event without a severity";  // fails the constant evaluation below
}

// Every row of the event table has its severity.
#define HALVGARD_SEVERITY_CHECK_(id, name, suffix, payload) \
  static_assert(SeverityOf(EventManagerIface::EventTypeEnum::et##suffix) != Severity::Type(0));
HALVGARD_EVENT_TABLE(HALVGARD_SEVERITY_CHECK_)
#undef HALVGARD_SEVERITY_CHECK_

}  // namespace Vigil::EventStorage
