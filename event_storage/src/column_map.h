// Which filter columns of the event table each stored event type fills from
// its event data, keyed by the stored class of the event table
// (event_manager_iface/event_table.h). The record header's columns, ObjectID
// and Instance are filled for every type by the insert itself.
//
// HALVGARD_EVENT_COLUMN_MAP(X) expands X(suffix, filler): filler is one of the
// column fillers below, applied to the row and the box's event data.
#pragma once

#include "event_storage/src/global_table.h"

// The insert code in db_storage.cpp expands this into one ColumnMap specialization per type and
// puts the columns namespace before the filler's name, so a filler must be declared there. A type
// that is inserted but has no entry does not compile, and neither does one entered twice. A filler
// is a template over the event data, so pairing it with data that lacks a member it reads also
// fails at compile time.
#define HALVGARD_EVENT_COLUMN_MAP(X)                     \
  X(AVBasesAttachedEvent, FillAVBasesDate)               \
  X(AVBasesAreOutOfDateEvent, FillNothing)               \
  X(AVBasesAreTotallyOutOfDateEvent, FillNothing)        \
  X(UpdateSourceSelectedEvent, FillNothing)              \
  X(UpdateSourceNotSelectedEvent, FillNothing)           \
  X(NothingToUpdateEvent, FillNothing)                   \
  X(ModuleDownloadedEvent, FillModuleName)               \
  X(ModuleNotDownloadedEvent, FillModuleName)            \
  X(AVBasesIntegrityCheckOKEvent, FillNothing)           \
  X(AVBasesIntegrityCheckFailedEvent, FillNothing)       \
  X(ModuleRetranslatedEvent, FillModuleName)             \
  X(ModuleNotRetranslatedEvent, FillModuleName)          \
  X(UpdateErrorEvent, FillModuleName)                    \
  X(RetranslationErrorEvent, FillNothing)                \
  X(AVBasesRollbackCompletedEvent, FillNothing)          \
  X(AVBasesRollbackErrorEvent, FillNothing)              \
  X(AVBasesAppliedEvent, FillNothing)                    \
  X(PackedObjectDetectedEvent, FillNamedObject)          \
  X(ThreatDetectedEvent, FillThreatObject)               \
  X(ObjectProcessedEvent, FillProcessResult)             \
  X(ObjectNotProcessedEvent, FillSkipReason)             \
  X(ObjectProcessingErrorEvent, FillObjectProcessError)  \
  X(ObjectDisinfectedEvent, FillNamedObject)             \
  X(ObjectNotDisinfectedEvent, FillNotDisinfected)       \
  X(ObjectDeletedEvent, FillObject)                      \
  X(ObjectBlockedEvent, FillObject)                      \
  X(ObjectActionsCompletedEvent, FillActionsCompleted)   \
  X(TaskSettingsChangedEvent, FillNothing)               \
  X(TaskStateChangedEvent, FillTaskState)                \
  X(OASTaskErrorEvent, FillNothing)                      \
  X(ODSTaskErrorEvent, FillNothing)                      \
  X(ApplicationStartedEvent, FillNothing)                \
  X(ApplicationShutdownEvent, FillNothing)               \
  X(ApplicationSettingsChangedEvent, FillNothing)        \
  X(ObjectAddedToQuarantine, FillAddedObject)            \
  X(ObjectAddedToBackup, FillAddedObject)                \
  X(ObjectRemovedFromQuarantine, FillQuarantineObject)   \
  X(ObjectRemovedFromBackup, FillQuarantineObject)       \
  X(ObjectRestoredFromQuarantine, FillQuarantineObject)  \
  X(ObjectRestoredFromBackup, FillQuarantineObject)      \
  X(SizeLimitReached, FillFileName)                      \
  X(SoftSizeLimitExceeded, FillNothing)                  \
  X(ObjectAddToQuarantineFailed, FillAddFailed)          \
  X(ObjectAddToBackupFailed, FillAddFailed)              \
  X(ThreatDetected, FillQSThreat)                        \
  X(ObjectProcessingError, FillQSObjectOf)               \
  X(ObjectCurable, FillQSObject)                         \
  X(FalseDetect, FillQSObject)                           \
  X(PasswordProtected, FillQSObject)                     \
  X(Corrupted, FillQSObject)                             \
  X(EventsMoved, FillNothing)                            \
  X(EventsErased, FillNothing)

namespace Vigil {
namespace EventStorage {
namespace columns {

using detail::GlobalTable;

// Enumerations are stored as their codes.
template <class W>
int Code(const W& wrapped) {
  // Goes through the wrapper's own nested enumeration first, so W must have a member Type and
  // convert to it; the integer is then that enumerator's value.
  return static_cast<int>(static_cast<typename W::Type>(wrapped));
}

// For types whose data feeds no filter column. The row keeps the header columns set before the
// filler runs, and the event itself is still stored whole in Instance.
template <class D>
void FillNothing(GlobalTable&, const D&) {}
// Works for data that has the date as a direct member; no other column is touched.
template <class D>
void FillAVBasesDate(GlobalTable& r, const D& d) { r.AVBasesDate = d.AVBasesDate; }
template <class D>
void FillModuleName(GlobalTable& r, const D& d) { r.ModuleName = d.ModuleName; }
// The state is stored as a number, so a filter on this column has to compare with the code and not
// with a name.
template <class D>
void FillTaskState(GlobalTable& r, const D& d) { r.TaskState = Code(d.TaskState); }
// Reads the name from the data itself, unlike FillObject, which takes it from the nested Object.
template <class D>
void FillFileName(GlobalTable& r, const D& d) { r.FileName = d.FileName; }

// The base of the fillers for processed objects: the file, who accessed it and who owns it, all
// from the nested Object. Used alone it leaves ObjectName unset, as for deleted and blocked
// objects.
template <class D>
void FillObject(GlobalTable& r, const D& d) {
  r.FileName = d.Object.FileName;
  r.AccessHost = d.Object.AccessHost;
  r.AccessUser = d.Object.AccessUser;
  r.AccessUserId = d.Object.AccessUserId;
  r.FileOwner = d.Object.FileOwner;
  r.FileOwnerId = d.Object.FileOwnerId;
}
// ObjectName lies beside Object in the event data, not inside it, hence the separate assignment.
template <class D>
void FillNamedObject(GlobalTable& r, const D& d) {
  FillObject(r, d);
  r.ObjectName = d.ObjectName;
}
// A building block that the map does not name directly; it needs the three verdict members on the
// data itself.
template <class D>
void FillVerdict(GlobalTable& r, const D& d) {
  r.VerdictType = Code(d.VerdictType);
  r.DangerLevel = Code(d.DangerLevel);
  r.DetectCertainty = Code(d.DetectCertainty);
}
// The one filler that sets ThreatName. The quarantine fillers store a verdict without it, so a
// filter on the threat name does not find their rows by that column.
template <class D>
void FillThreatObject(GlobalTable& r, const D& d) {
  FillNamedObject(r, d);
  r.ThreatName = d.ThreatName;
  FillVerdict(r, d);
}
// This and the next four fillers read the same member, ObjectReason, but each writes a column of
// its own. Equal codes of different event types therefore stay apart: a 2 stored here is not
// matched by a filter on SkipReason.
template <class D>
void FillProcessResult(GlobalTable& r, const D& d) {
  FillNamedObject(r, d);
  r.ProcessResult = Code(d.ObjectReason);
}
template <class D>
void FillSkipReason(GlobalTable& r, const D& d) {
  FillNamedObject(r, d);
  r.SkipReason = Code(d.ObjectReason);
}
template <class D>
void FillObjectProcessError(GlobalTable& r, const D& d) {
  FillNamedObject(r, d);
  r.ObjectProcessError = Code(d.ObjectReason);
}
// Built on FillObject and not on FillNamedObject, so ObjectName stays unset and the event data
// need not have it.
template <class D>
void FillNotDisinfected(GlobalTable& r, const D& d) {
  FillObject(r, d);
  r.ObjectNotDisinfectedReason = Code(d.ObjectReason);
}
// Leaves ObjectName unset too; the reason goes to the column for completed actions.
template <class D>
void FillActionsCompleted(GlobalTable& r, const D& d) {
  FillObject(r, d);
  r.ObjectActionsCompletedReason = Code(d.ObjectReason);
}

// For data that holds the identifier, file name and type directly. The file name shares its column
// with the scanned objects, so one filter on FileName covers both kinds of event.
template <class D>
void FillQuarantineObject(GlobalTable& r, const D& d) {
  r.QuarantineId = d.ID;
  r.FileName = d.FileName;
  r.QuarantineObjectType = Code(d.Type);
}
// An added object has a verdict on top of its quarantine columns; removed and restored ones use
// FillQuarantineObject alone.
template <class D>
void FillAddedObject(GlobalTable& r, const D& d) {
  FillQuarantineObject(r, d);
  FillVerdict(r, d);
}
// Stores the file name and the failure text only; QuarantineId is left as the row had it.
template <class D>
void FillAddFailed(GlobalTable& r, const D& d) {
  r.FileName = d.FileName;
  r.Description = d.Description;
}

// Like FillQuarantineObject but without the object type, so QuarantineObjectType remains unset for
// these events.
template <class D>
void FillQSObject(GlobalTable& r, const D& d) {
  r.QuarantineId = d.ID;
  r.FileName = d.FileName;
}
// For events that wrap the object in a member: it passes the inner Object on, which must have ID
// and FileName.
template <class D>
void FillQSObjectOf(GlobalTable& r, const D& d) { FillQSObject(r, d.Object); }
// Draws on two levels: identifier and file name come from d.Object, the verdict from d itself.
// Passing d.Object to both would look for the verdict in the wrong place.
template <class D>
void FillQSThreat(GlobalTable& r, const D& d) {
  FillQSObjectOf(r, d);
  FillVerdict(r, d);
}

}  // namespace columns
}  // namespace EventStorage
}  // namespace Vigil
