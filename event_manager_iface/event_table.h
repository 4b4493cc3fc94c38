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
// HALVGARD_EVENT_TABLE_SHOWN(X) expands X(id, name, suffix, payload, severity,
// level, category), the same rows with how each event is shown:
//   severity how grave it is: the severity the product's event log keeps it
//            at, and the kind of balloon the desktop client shows
//            (Vigil::EventStorage::Severity: Info, Warning, Critical)
//   level    the desktop client's pop-up level that lets it pop up (Errors,
//            Warnings, Info, Debug)
//   category the desktop client's pop-up category that lets it pop up
//            (FileScan, Update, Other)
// Severity and level are apart: an object moved to quarantine pops up only
// at the debug level, but as a warning, and is kept as one. The on-access task's state
// change has a warning balloon of the client's own besides its row.
// The columns are bare words; each user reads them in its own enumeration.
// Names are a vocabulary of their own: 5121 is named "ObjectSavedToQuarantine"
// while its enumerator is etObjectAddedToQuarantine. Several identifiers share
// a payload; the identifier, never the payload type, tells them apart.
//
// Payload types are only named here; a user that expands the payload column
// includes the headers that declare them.
#pragma once

// The rows, each R(X, <the seven columns>); R hands X the columns it takes.
#define HALVGARD_EVENT_ROWS_(R, X)                                                                 \
  /* update and anti-virus bases events, 0x801..0x811 */                                           \
  R(X, 2049, "AVBasesAttached", AVBasesAttachedEvent,                                              \
    ::Loom::Events::Settings::AVBasesAttachedEventData, Info, Info, Update)                        \
  R(X, 2050, "AVBasesAreOutOfDate", AVBasesAreOutOfDateEvent,                                      \
    ::Loom::Events::Settings::AVBasesAreOutOfDateEventData, Warning, Warnings, Update)             \
  R(X, 2051, "AVBasesAreTotallyOutOfDate", AVBasesAreTotallyOutOfDateEvent,                        \
    ::Loom::Events::Settings::AVBasesAreTotallyOutOfDateEventData, Critical, Errors, Update)       \
  R(X, 2052, "UpdateSourceSelected", UpdateSourceSelectedEvent,                                    \
    ::Loom::Events::Settings::UpdateSourceSelectedEventData, Info, Info, Update)                   \
  R(X, 2053, "UpdateSourceNotSelected", UpdateSourceNotSelectedEvent,                              \
    ::Loom::Events::Settings::UpdateSourceNotSelectedEventData, Warning, Warnings, Update)         \
  R(X, 2054, "NothingToUpdate", NothingToUpdateEvent,                                              \
    ::Loom::Events::Settings::NothingToUpdateEventData, Info, Info, Update)                        \
  R(X, 2055, "ModuleDownloaded", ModuleDownloadedEvent,                                            \
    ::Loom::Events::Settings::ModuleDownloadedEventData, Info, Info, Update)                       \
  R(X, 2056, "ModuleNotDownloaded", ModuleNotDownloadedEvent,                                      \
    ::Loom::Events::Settings::ModuleNotDownloadedEventData, Warning, Warnings, Update)             \
  R(X, 2057, "AVBasesIntegrityCheckOK", AVBasesIntegrityCheckOKEvent,                              \
    ::Loom::Events::Settings::AVBasesIntegrityCheckOKEventData, Info, Info, Update)                \
  R(X, 2058, "AVBasesIntegrityCheckFailed", AVBasesIntegrityCheckFailedEvent,                      \
    ::Loom::Events::Settings::AVBasesIntegrityCheckFailedEventData, Critical, Errors, Update)      \
  R(X, 2059, "ModuleRetranslated", ModuleRetranslatedEvent,                                        \
    ::Loom::Events::Settings::ModuleRetranslatedEventData, Info, Info, Update)                     \
  R(X, 2060, "ModuleNotRetranslated", ModuleNotRetranslatedEvent,                                  \
    ::Loom::Events::Settings::ModuleNotRetranslatedEventData, Warning, Warnings, Update)           \
  R(X, 2061, "UpdateError", UpdateErrorEvent,                                                      \
    ::Loom::Events::Settings::UpdateErrorEventData, Critical, Errors, Update)                      \
  R(X, 2062, "RetranslationError", RetranslationErrorEvent,                                        \
    ::Loom::Events::Settings::RetranslationErrorEventData, Critical, Errors, Update)               \
  R(X, 2063, "AVBasesRollbackCompleted", AVBasesRollbackCompletedEvent,                            \
    ::Loom::Events::Settings::AVBasesRollbackCompletedEventData, Info, Info, Update)               \
  R(X, 2064, "AVBasesRollbackError", AVBasesRollbackErrorEvent,                                    \
    ::Loom::Events::Settings::AVBasesRollbackErrorEventData, Critical, Errors, Update)             \
  R(X, 2065, "AVBasesApplied", AVBasesAppliedEvent,                                                \
    ::Loom::Events::Settings::AVBasesAppliedEventData, Info, Info, Update)                         \
  /* object events, 0x2..0xB */                                                                    \
  R(X, 2, "PackedObjectDetected", PackedObjectDetectedEvent,                                       \
    ::Vigil::Events::PackedObjectDetectedEventData, Info, Debug, FileScan)                         \
  R(X, 3, "ThreatDetected", ThreatDetectedEvent,                                                   \
    ::Vigil::Events::ThreatDetectedEventData, Warning, Warnings, FileScan)                         \
  R(X, 4, "ObjectProcessed", ObjectProcessedEvent,                                                 \
    ::Vigil::Events::ObjectProcessedEventData, Info, Debug, FileScan)                              \
  R(X, 5, "ObjectNotProcessed", ObjectNotProcessedEvent,                                           \
    ::Vigil::Events::ObjectNotProcessedEventData, Info, Debug, FileScan)                           \
  R(X, 6, "ObjectProcessingError", ObjectProcessingErrorEvent,                                     \
    ::Vigil::Events::ObjectProcessingErrorEventData, Warning, Warnings, FileScan)                  \
  R(X, 7, "ObjectDisinfected", ObjectDisinfectedEvent,                                             \
    ::Vigil::Events::ObjectDisinfectedEventData, Warning, Warnings, FileScan)                      \
  R(X, 8, "ObjectNotDisinfected", ObjectNotDisinfectedEvent,                                       \
    ::Vigil::Events::ObjectNotDisinfectedEventData, Warning, Warnings, FileScan)                   \
  R(X, 9, "ObjectDeleted", ObjectDeletedEvent,                                                     \
    ::Vigil::Events::ObjectDeletedEventData, Warning, Warnings, FileScan)                          \
  R(X, 10, "ObjectBlocked", ObjectBlockedEvent,                                                    \
    ::Vigil::Events::ObjectBlockedEventData, Warning, Warnings, FileScan)                          \
  R(X, 11, "ObjectActionsCompleted", ObjectActionsCompletedEvent,                                  \
    ::Vigil::Events::ObjectActionsCompletedEventData, Info, Info, FileScan)                        \
  /* task events, 0x1801..0x1804 */                                                                \
  R(X, 6145, "TaskSettingsChanged", TaskSettingsChangedEvent,                                      \
    ::Loom::Events::Settings::TaskSettingsChangedEventData, Info, Debug, Other)                    \
  R(X, 6146, "TaskStateChanged", TaskStateChangedEvent,                                            \
    ::Loom::Events::Settings::TaskStateEventData, Info, Info, Other)                               \
  R(X, 6147, "OASTaskError", OASTaskErrorEvent,                                                    \
    ::Vigil::Events::OASTaskErrorEventData, Warning, Warnings, FileScan)                           \
  R(X, 6148, "ODSTaskError", ODSTaskErrorEvent,                                                    \
    ::Vigil::Events::ODSTaskErrorEventData, Warning, Warnings, FileScan)                           \
  /* application events, 0x1C01..0x1C03 */                                                         \
  R(X, 7169, "ApplicationStarted", ApplicationStartedEvent,                                        \
    ::Loom::Events::Settings::ApplicationStartedEventData, Info, Info, Other)                      \
  R(X, 7170, "ApplicationShutdown", ApplicationShutdownEvent,                                      \
    ::Loom::Events::Settings::ApplicationShutdownEventData, Info, Warnings, Other)                 \
  R(X, 7171, "ApplicationSettingsChanged", ApplicationSettingsChangedEvent,                        \
    ::Loom::Events::Settings::ApplicationSettingsChangedEventData, Info, Debug, Other)             \
  /* quarantine events, 0x1401..0x140A */                                                          \
  R(X, 5121, "ObjectSavedToQuarantine", ObjectAddedToQuarantine,                                   \
    ::Vigil::Quarantine::Server::Events::AddObject, Warning, Debug, FileScan)                      \
  R(X, 5122, "ObjectSavedToBackup", ObjectAddedToBackup,                                           \
    ::Vigil::Quarantine::Server::Events::AddObject, Warning, Debug, FileScan)                      \
  R(X, 5123, "ObjectRemovedFromQuarantine", ObjectRemovedFromQuarantine,                           \
    ::Vigil::Quarantine::Server::Events::Object, Warning, Debug, FileScan)                         \
  R(X, 5124, "ObjectRemovedFromBackup", ObjectRemovedFromBackup,                                   \
    ::Vigil::Quarantine::Server::Events::Object, Warning, Debug, FileScan)                         \
  R(X, 5125, "QuarantineObjectRestored", ObjectRestoredFromQuarantine,                             \
    ::Vigil::Quarantine::Server::Events::Object, Warning, Debug, FileScan)                         \
  R(X, 5126, "BackupObjectRestored", ObjectRestoredFromBackup,                                     \
    ::Vigil::Quarantine::Server::Events::Object, Warning, Debug, FileScan)                         \
  R(X, 5127, "QuarantineSizeLimitReached", SizeLimitReached,                                       \
    ::Vigil::Quarantine::Server::Events::SizeLimitReachedInfo, Critical, Errors, Other)            \
  R(X, 5128, "QuarantineSoftSizeLimitExceeded", SoftSizeLimitExceeded,                             \
    ::Vigil::Quarantine::Server::Events::SoftSizeLimitExceededInfo, Warning, Warnings, Other)      \
  R(X, 5129, "ObjectAddToQuarantineFailed", ObjectAddToQuarantineFailed,                           \
    ::Vigil::Quarantine::Server::Events::AddFailedInfo, Warning, Warnings, FileScan)               \
  R(X, 5130, "ObjectAddToBackupFailed", ObjectAddToBackupFailed,                                   \
    ::Vigil::Quarantine::Server::Events::AddFailedInfo, Warning, Warnings, FileScan)               \
  /* quarantine scan events, 0x1465..0x146A */                                                     \
  R(X, 5221, "QuarantineThreatDetected", ThreatDetected,                                           \
    ::Vigil::QS::Events::ThreatDetected, Warning, Warnings, FileScan)                              \
  R(X, 5222, "QuarantineObjectProcessingError", ObjectProcessingError,                             \
    ::Vigil::QS::Events::ObjectProcessingError, Warning, Warnings, FileScan)                       \
  R(X, 5223, "QuarantineObjectCurable", ObjectCurable,                                             \
    ::Vigil::QS::Events::QSObject, Warning, Debug, FileScan)                                       \
  R(X, 5224, "QuarantineObjectFalseDetect", FalseDetect,                                           \
    ::Vigil::QS::Events::QSObject, Warning, Warnings, FileScan)                                    \
  R(X, 5225, "QuarantineObjectPasswordProtected", PasswordProtected,                               \
    ::Vigil::QS::Events::QSObject, Warning, Warnings, FileScan)                                    \
  R(X, 5226, "QuarantineObjectCorrupted", Corrupted,                                               \
    ::Vigil::QS::Events::QSObject, Warning, Warnings, FileScan)                                    \
  /* event storage events, 0x1C65..0x1C66 */                                                       \
  R(X, 7269, "EventsMoved", EventsMoved,                                                           \
    ::Vigil::EventStorage::Events::EventsMoved, Info, Debug, Other)                                \
  R(X, 7270, "EventsErased", EventsErased,                                                         \
    ::Vigil::EventStorage::Events::EventsErased, Info, Debug, Other)

#define HALVGARD_EVENT_NAMES_(X, id, name, suffix, payload, severity, level, category) \
  X(id, name, suffix, payload)
#define HALVGARD_EVENT_WHOLE_(X, ...) X(__VA_ARGS__)
#define HALVGARD_EVENT_TABLE(X) HALVGARD_EVENT_ROWS_(HALVGARD_EVENT_NAMES_, X)
#define HALVGARD_EVENT_TABLE_SHOWN(X) HALVGARD_EVENT_ROWS_(HALVGARD_EVENT_WHOLE_, X)

// Helpers for generated code.
#define HALVGARD_EVENT_ENUMERATOR_(id, name, suffix, payload) et##suffix = id,
#define HALVGARD_EVENT_NAME_ROW_(id, name, suffix, payload) {et##suffix, name},
#define HALVGARD_EVENT_COUNT_(id, name, suffix, payload) +1
