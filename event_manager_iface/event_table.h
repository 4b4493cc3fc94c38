// The one table of the product's events.
//
// Every event the event manager delivers is known by one identifier. This
// header lists the 52 events once; every list, switch, dispatch table and test
// table of the system is generated from it, so that nothing repeats the rows.
//
// HALVGARD_EVENT_TABLE(X) expands X(id, name, suffix, payload) once per event,
// in the fixed order of the event handler interface's operations:
//   id       the identifier (decimal; its family base is a multiple of 1024)
//   name     the name that EventType's look-ups, output and filters use
//   suffix   the enumerator without its "et" prefix: the enumerator of
//            EventManagerIface::EventTypeEnum is et##suffix, the handler
//            operation Event##suffix
//   payload  the structure that carries the event's data
// Names are a vocabulary of their own: 5121 is named "ObjectSavedToQuarantine"
// while its enumerator is etObjectAddedToQuarantine. Several identifiers share
// a payload; the identifier, never the payload type, tells them apart.
//
// Payload types are only named here; a user that expands the payload column
// includes the headers that declare them.
#pragma once

#define HALVGARD_EVENT_TABLE(X)                                                                   \
  /* update and anti-virus bases events, 0x801..0x811 */                                          \
  X(2049, "AVBasesAttached", AVBasesAttachedEvent, ::Loom::Events::Settings::AVBasesAttachedEventData) \
  X(2050, "AVBasesAreOutOfDate", AVBasesAreOutOfDateEvent,                                         \
    ::Loom::Events::Settings::AVBasesAreOutOfDateEventData)                                       \
  X(2051, "AVBasesAreTotallyOutOfDate", AVBasesAreTotallyOutOfDateEvent,                           \
    ::Loom::Events::Settings::AVBasesAreTotallyOutOfDateEventData)                                \
  X(2052, "UpdateSourceSelected", UpdateSourceSelectedEvent,                                       \
    ::Loom::Events::Settings::UpdateSourceSelectedEventData)                                      \
  X(2053, "UpdateSourceNotSelected", UpdateSourceNotSelectedEvent,                                 \
    ::Loom::Events::Settings::UpdateSourceNotSelectedEventData)                                   \
  X(2054, "NothingToUpdate", NothingToUpdateEvent, ::Loom::Events::Settings::NothingToUpdateEventData) \
  X(2055, "ModuleDownloaded", ModuleDownloadedEvent, ::Loom::Events::Settings::ModuleDownloadedEventData) \
  X(2056, "ModuleNotDownloaded", ModuleNotDownloadedEvent,                                         \
    ::Loom::Events::Settings::ModuleNotDownloadedEventData)                                       \
  X(2057, "AVBasesIntegrityCheckOK", AVBasesIntegrityCheckOKEvent,                                 \
    ::Loom::Events::Settings::AVBasesIntegrityCheckOKEventData)                                   \
  X(2058, "AVBasesIntegrityCheckFailed", AVBasesIntegrityCheckFailedEvent,                         \
    ::Loom::Events::Settings::AVBasesIntegrityCheckFailedEventData)                               \
  X(2059, "ModuleRetranslated", ModuleRetranslatedEvent,                                           \
    ::Loom::Events::Settings::ModuleRetranslatedEventData)                                        \
  X(2060, "ModuleNotRetranslated", ModuleNotRetranslatedEvent,                                     \
    ::Loom::Events::Settings::ModuleNotRetranslatedEventData)                                     \
  X(2061, "UpdateError", UpdateErrorEvent, ::Loom::Events::Settings::UpdateErrorEventData)         \
  X(2062, "RetranslationError", RetranslationErrorEvent,                                           \
    ::Loom::Events::Settings::RetranslationErrorEventData)                                        \
  X(2063, "AVBasesRollbackCompleted", AVBasesRollbackCompletedEvent,                               \
    ::Loom::Events::Settings::AVBasesRollbackCompletedEventData)                                  \
  X(2064, "AVBasesRollbackError", AVBasesRollbackErrorEvent,                                       \
    ::Loom::Events::Settings::AVBasesRollbackErrorEventData)                                      \
  X(2065, "AVBasesApplied", AVBasesAppliedEvent, ::Loom::Events::Settings::AVBasesAppliedEventData) \
  /* object events, 0x2..0xB */                                                                   \
  X(2, "PackedObjectDetected", PackedObjectDetectedEvent, ::Vigil::Events::PackedObjectDetectedEventData) \
  X(3, "ThreatDetected", ThreatDetectedEvent, ::Vigil::Events::ThreatDetectedEventData)            \
  X(4, "ObjectProcessed", ObjectProcessedEvent, ::Vigil::Events::ObjectProcessedEventData)         \
  X(5, "ObjectNotProcessed", ObjectNotProcessedEvent, ::Vigil::Events::ObjectNotProcessedEventData) \
  X(6, "ObjectProcessingError", ObjectProcessingErrorEvent,                                        \
    ::Vigil::Events::ObjectProcessingErrorEventData)                                              \
  X(7, "ObjectDisinfected", ObjectDisinfectedEvent, ::Vigil::Events::ObjectDisinfectedEventData)   \
  X(8, "ObjectNotDisinfected", ObjectNotDisinfectedEvent,                                          \
    ::Vigil::Events::ObjectNotDisinfectedEventData)                                               \
  X(9, "ObjectDeleted", ObjectDeletedEvent, ::Vigil::Events::ObjectDeletedEventData)               \
  X(10, "ObjectBlocked", ObjectBlockedEvent, ::Vigil::Events::ObjectBlockedEventData)              \
  X(11, "ObjectActionsCompleted", ObjectActionsCompletedEvent,                                     \
    ::Vigil::Events::ObjectActionsCompletedEventData)                                             \
  /* task events, 0x1801..0x1804 */                                                               \
  X(6145, "TaskSettingsChanged", TaskSettingsChangedEvent,                                         \
    ::Loom::Events::Settings::TaskSettingsChangedEventData)                                       \
  X(6146, "TaskStateChanged", TaskStateChangedEvent, ::Loom::Events::Settings::TaskStateEventData) \
  X(6147, "OASTaskError", OASTaskErrorEvent, ::Vigil::Events::OASTaskErrorEventData)               \
  X(6148, "ODSTaskError", ODSTaskErrorEvent, ::Vigil::Events::ODSTaskErrorEventData)               \
  /* application events, 0x1C01..0x1C03 */                                                        \
  X(7169, "ApplicationStarted", ApplicationStartedEvent,                                           \
    ::Loom::Events::Settings::ApplicationStartedEventData)                                        \
  X(7170, "ApplicationShutdown", ApplicationShutdownEvent,                                         \
    ::Loom::Events::Settings::ApplicationShutdownEventData)                                       \
  X(7171, "ApplicationSettingsChanged", ApplicationSettingsChangedEvent,                           \
    ::Loom::Events::Settings::ApplicationSettingsChangedEventData)                                \
  /* quarantine events, 0x1401..0x140A */                                                         \
  X(5121, "ObjectSavedToQuarantine", ObjectAddedToQuarantine,                                      \
    ::Vigil::Quarantine::Server::Events::AddObject)                                               \
  X(5122, "ObjectSavedToBackup", ObjectAddedToBackup, ::Vigil::Quarantine::Server::Events::AddObject) \
  X(5123, "ObjectRemovedFromQuarantine", ObjectRemovedFromQuarantine,                              \
    ::Vigil::Quarantine::Server::Events::Object)                                                  \
  X(5124, "ObjectRemovedFromBackup", ObjectRemovedFromBackup,                                      \
    ::Vigil::Quarantine::Server::Events::Object)                                                  \
  X(5125, "QuarantineObjectRestored", ObjectRestoredFromQuarantine,                                \
    ::Vigil::Quarantine::Server::Events::Object)                                                  \
  X(5126, "BackupObjectRestored", ObjectRestoredFromBackup, ::Vigil::Quarantine::Server::Events::Object) \
  X(5127, "QuarantineSizeLimitReached", SizeLimitReached,                                          \
    ::Vigil::Quarantine::Server::Events::SizeLimitReachedInfo)                                    \
  X(5128, "QuarantineSoftSizeLimitExceeded", SoftSizeLimitExceeded,                                \
    ::Vigil::Quarantine::Server::Events::SoftSizeLimitExceededInfo)                               \
  X(5129, "ObjectAddToQuarantineFailed", ObjectAddToQuarantineFailed,                              \
    ::Vigil::Quarantine::Server::Events::AddFailedInfo)                                           \
  X(5130, "ObjectAddToBackupFailed", ObjectAddToBackupFailed,                                      \
    ::Vigil::Quarantine::Server::Events::AddFailedInfo)                                           \
  /* quarantine scan events, 0x1465..0x146A */                                                    \
  X(5221, "QuarantineThreatDetected", ThreatDetected, ::Vigil::QS::Events::ThreatDetected)         \
  X(5222, "QuarantineObjectProcessingError", ObjectProcessingError,                                \
    ::Vigil::QS::Events::ObjectProcessingError)                                                   \
  X(5223, "QuarantineObjectCurable", ObjectCurable, ::Vigil::QS::Events::QSObject)                 \
  X(5224, "QuarantineObjectFalseDetect", FalseDetect, ::Vigil::QS::Events::QSObject)               \
  X(5225, "QuarantineObjectPasswordProtected", PasswordProtected, ::Vigil::QS::Events::QSObject)   \
  X(5226, "QuarantineObjectCorrupted", Corrupted, ::Vigil::QS::Events::QSObject)                   \
  /* event storage events, 0x1C65..0x1C66 */                                                      \
  X(7269, "EventsMoved", EventsMoved, ::Vigil::EventStorage::Events::EventsMoved)                  \
  X(7270, "EventsErased", EventsErased, ::Vigil::EventStorage::Events::EventsErased)

// Helpers for generated code.
#define HALVGARD_EVENT_ENUMERATOR_(id, name, suffix, payload) et##suffix = id,
#define HALVGARD_EVENT_NAME_ROW_(id, name, suffix, payload) {et##suffix, name},
#define HALVGARD_EVENT_COUNT_(id, name, suffix, payload) +1
