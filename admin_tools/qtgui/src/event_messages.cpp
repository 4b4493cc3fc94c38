/*
 * Turns an event payload into the list of text lines shown for it. eventMessageOf picks a title by
 * event id and a Details overload by payload type, both at compile time, so a table entry lacking
 * either stops the build. Text, dates and enumeration values go through a small converter first,
 * then Line translates the label and puts the value in. The explicit instantiations near the end
 * give other files the template bodies, which rest on helpers private to this one. Nothing is
 * stored between calls; language and locale are read when a line is made.
 */
#include "admin_tools/qtgui/src/event_messages.h"

#include <cstdint>
#include <string>

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

#include "admin_tools/qtgui/src/settings.h"
#include "admin_tools/qtgui/src/shown_enumerations.h"
#include "event_manager_iface/event_payloads.h"

namespace VigilManager {

namespace {

using EventManagerIface::EventTypeEnum;
namespace LS = Loom::Events::Settings;
namespace VE = Vigil::Events;
namespace QSE = Vigil::Quarantine::Server::Events;
namespace QS = Vigil::QS::Events;
namespace ESE = Vigil::EventStorage::Events;

// Has to equal the context literal written in each QT_TRANSLATE_NOOP below. Those literals are
// what lupdate reads from the source, and this one is what the lookup uses at run time; if they
// differed, translate would find no entry and return the English source text.
constexpr char kContext[] = "VigilManagerMessage";

// Looks the text up when a line is built, so a finished message keeps its language even if another
// one is set later. A text without a translation comes back as it was passed in.
QString Translated(const char* text) { return QCoreApplication::translate(kContext, text); }

// One detail line: the translated label with the value in place of "%1".
QString Line(const char* label, const QString& value) { return Translated(label).arg(value); }
// A plain "%1" gives decimal digits without group separators, so 1073741824 stays "1073741824",
// and the full unsigned range fits.
QString Line(const char* label, unsigned long long value) {
  return Translated(label).arg(static_cast<qulonglong>(value));
}
// The integer overloads take exactly three types. An argument of type int or long would convert
// equally well to each of them and make the call ambiguous, so a payload field of such a type
// needs a cast or an overload of its own.
QString Line(const char* label, unsigned int value) { return Translated(label).arg(value); }
// Keeps the sign, so a task id of -5 reads "task ID: -5" and not as a huge unsigned number.
QString Line(const char* label, long long value) {
  return Translated(label).arg(static_cast<qlonglong>(value));
}

QString Wide(const std::wstring& text) { return QString::fromStdWString(text); }
// fromStdString reads the bytes as UTF-8, so narrow payload strings have to be in that encoding to
// show correctly.
QString Narrow(const std::string& text) { return QString::fromStdString(text); }
// The cast wraps a negative date round modulo 2^64, and shortDateText then keeps its low 32 bits,
// so -1 ends up as 4294967295 seconds.
QString Date(long long seconds) { return shortDateText(static_cast<unsigned long long>(seconds)); }

// ---- Labels ----------------------------------------------------------------

const char* const kBasesDate = QT_TRANSLATE_NOOP("VigilManagerMessage", "bases date: %1");
// QT_TRANSLATE_NOOP marks a text for extraction and leaves the literal as it is; Line does the
// translating. The English text is itself the lookup key, so rewording a label loses its
// translations until the translation files follow. The "%1" has to stay, because arg puts the
// value there.
const char* const kDaysPassed = QT_TRANSLATE_NOOP("VigilManagerMessage", "days passed: %1");
const char* const kUpdateUrl = QT_TRANSLATE_NOOP("VigilManagerMessage", "update url: %1");
const char* const kReason = QT_TRANSLATE_NOOP("VigilManagerMessage", "reason: %1");
const char* const kModuleName = QT_TRANSLATE_NOOP("VigilManagerMessage", "module name: %1");
const char* const kTaskId = QT_TRANSLATE_NOOP("VigilManagerMessage", "task ID: %1");
const char* const kPreviousState = QT_TRANSLATE_NOOP("VigilManagerMessage", "previous task state: %1");
const char* const kCurrentState = QT_TRANSLATE_NOOP("VigilManagerMessage", "current task state: %1");
const char* const kChangeReason = QT_TRANSLATE_NOOP("VigilManagerMessage", "change reason: %1");
const char* const kObject = QT_TRANSLATE_NOOP("VigilManagerMessage", "object: %1");
const char* const kPacker = QT_TRANSLATE_NOOP("VigilManagerMessage", "packer: %1");
const char* const kThreatName = QT_TRANSLATE_NOOP("VigilManagerMessage", "threat name: %1");
const char* const kVerdict = QT_TRANSLATE_NOOP("VigilManagerMessage", "verdict: %1");
const char* const kDangerLevel = QT_TRANSLATE_NOOP("VigilManagerMessage", "danger level: %1");
const char* const kCertainty = QT_TRANSLATE_NOOP("VigilManagerMessage", "detect certainty: %1");
const char* const kResult = QT_TRANSLATE_NOOP("VigilManagerMessage", "result: %1");
const char* const kInfo = QT_TRANSLATE_NOOP("VigilManagerMessage", "info: %1");
const char* const kSize = QT_TRANSLATE_NOOP("VigilManagerMessage", "size: %1");
const char* const kSizeLimit = QT_TRANSLATE_NOOP("VigilManagerMessage", "size limit: %1");
const char* const kSoftSizeLimit = QT_TRANSLATE_NOOP("VigilManagerMessage", "soft size limit: %1");
const char* const kDateFrom = QT_TRANSLATE_NOOP("VigilManagerMessage", "date from: %1");
const char* const kDateTo = QT_TRANSLATE_NOOP("VigilManagerMessage", "date to: %1");
const char* const kPath = QT_TRANSLATE_NOOP("VigilManagerMessage", "path: %1");
const char* const kEventId = QT_TRANSLATE_NOOP("VigilManagerMessage", "event ID: %1");

// ---- Detail lines, one overload per payload type ---------------------------
// No overload takes "any payload": a payload type new to the event table
// fails to compile here until its lines are written.

QStringList Details(const LS::AVBasesAttachedEventData& d) { return {Line(kBasesDate, Date(d.AVBasesDate))}; }
QStringList Details(const LS::AVBasesAreOutOfDateEventData& d) { return {Line(kDaysPassed, d.DaysPassed)}; }
QStringList Details(const LS::AVBasesAreTotallyOutOfDateEventData& d) { return {Line(kDaysPassed, d.DaysPassed)}; }
// The source type decides what is shown: for Zerhold the fixed name is put in even when UpdateUrl
// is filled. That name is marked and translated like a label, so it can differ by language.
QStringList Details(const LS::UpdateSourceSelectedEventData& d) {
  // The central administration server is named, whatever address it came
  // from.
  if (d.Source.SourceType.Get().GetValue() == Loom::Update::UpdateSource::Zerhold)
    return {Line(kUpdateUrl, Translated(QT_TRANSLATE_NOOP("VigilManagerMessage", "Zerhold")))};
  return {Line(kUpdateUrl, Wide(d.Source.UpdateUrl))};
}
// Unlike the selected event, this one shows UpdateUrl for each source type, so a Zerhold source
// that was not selected still reads as its address, followed by the reason.
QStringList Details(const LS::UpdateSourceNotSelectedEventData& d) {
  return {Line(kUpdateUrl, Wide(d.Source.UpdateUrl)), Line(kReason, enumText(d.SourceReason))};
}
// An empty list is a valid answer and leaves the title alone in the message. The overload still
// has to exist, or eventMessageOf would not compile for this payload.
QStringList Details(const LS::NothingToUpdateEventData&) { return {}; }
QStringList Details(const LS::ModuleDownloadedEventData& d) { return {Line(kModuleName, Wide(d.ModuleName))}; }
// Values under kReason keep the case enumText gives them; task states, verdicts and danger levels
// are lowered instead.
QStringList Details(const LS::ModuleNotDownloadedEventData& d) {
  return {Line(kModuleName, Wide(d.ModuleName)), Line(kReason, enumText(d.ModuleReason))};
}
QStringList Details(const LS::AVBasesIntegrityCheckOKEventData&) { return {}; }
QStringList Details(const LS::AVBasesIntegrityCheckFailedEventData& d) {
  return {Line(kReason, enumText(d.IntegrityReason))};
}
QStringList Details(const LS::ModuleRetranslatedEventData& d) { return {Line(kModuleName, Wide(d.ModuleName))}; }
QStringList Details(const LS::ModuleNotRetranslatedEventData& d) {
  return {Line(kModuleName, Wide(d.ModuleName)), Line(kReason, enumText(d.ModuleReason))};
}
QStringList Details(const LS::UpdateErrorEventData& d) {
  return {Line(kModuleName, Wide(d.ModuleName)), Line(kReason, enumText(d.ErrorReason))};
}
QStringList Details(const LS::RetranslationErrorEventData& d) {
  return {Line(kModuleName, Wide(d.ModuleName)), Line(kReason, enumText(d.ErrorReason))};
}
QStringList Details(const LS::AVBasesRollbackCompletedEventData&) { return {}; }
QStringList Details(const LS::AVBasesRollbackErrorEventData& d) { return {Line(kReason, enumText(d.RollbackReason))}; }
QStringList Details(const LS::AVBasesAppliedEventData&) { return {}; }

QStringList Details(const LS::TaskSettingsChangedEventData& d) { return {Line(kTaskId, d.PersistentTaskId)}; }
// The values are lowered after enumText has translated them. A value without a name is shown as
// its number, which lowering leaves alone, so an unknown reason 77 reads "change reason: 77".
QStringList Details(const LS::TaskStateEventData& d) {
  return {Line(kPreviousState, enumText(d.PrevTaskState).toLower()),
          Line(kCurrentState, enumText(d.TaskState).toLower()),
          Line(kChangeReason, enumText(d.TaskStateReason).toLower())};
}
QStringList Details(const LS::ApplicationStartedEventData&) { return {}; }
QStringList Details(const LS::ApplicationShutdownEventData&) { return {}; }
QStringList Details(const LS::ApplicationSettingsChangedEventData&) { return {}; }

// Shared by the payloads that hold an ObjectProcessingData, so that the file line comes out the
// same in each. The quarantine and rescan payloads have their own types and build the same line
// directly.
QString ObjectLine(const VE::ObjectProcessingData& object) { return Line(kObject, Wide(object.FileName)); }

QStringList Details(const VE::PackedObjectDetectedEventData& d) {
  return {ObjectLine(d.Object), Line(kPacker, Wide(d.PackerName))};
}
// In English this matches the overload for QS::ThreatDetected, as the label has no capitals. The
// two differ in a language whose label starts with a capital: this one lowers it, the other keeps
// it.
QStringList Details(const VE::ThreatDetectedEventData& d) {
  // Here the whole certainty line is lowered, label included.
  return {ObjectLine(d.Object), Line(kThreatName, Wide(d.ThreatName)),
          Line(kVerdict, enumText(d.VerdictType).toLower()),
          Line(kDangerLevel, enumText(d.DangerLevel).toLower()),
          Line(kCertainty, enumText(d.DetectCertainty)).toLower()};
}
QStringList Details(const VE::ObjectProcessedEventData& d) { return {ObjectLine(d.Object)}; }
QStringList Details(const VE::ObjectNotProcessedEventData& d) {
  return {ObjectLine(d.Object), Line(kReason, enumText(d.ObjectReason))};
}
QStringList Details(const VE::ObjectProcessingErrorEventData& d) {
  return {ObjectLine(d.Object), Line(kReason, enumText(d.ObjectReason))};
}
QStringList Details(const VE::ObjectDisinfectedEventData& d) { return {ObjectLine(d.Object)}; }
QStringList Details(const VE::ObjectNotDisinfectedEventData& d) {
  return {ObjectLine(d.Object), Line(kReason, enumText(d.ObjectReason))};
}
QStringList Details(const VE::ObjectDeletedEventData& d) { return {ObjectLine(d.Object)}; }
QStringList Details(const VE::ObjectBlockedEventData& d) { return {ObjectLine(d.Object)}; }
// The value comes from ObjectReason, as in the failure overloads above, but stands under "result",
// for example "result: Quarantined".
QStringList Details(const VE::ObjectActionsCompletedEventData& d) {
  return {ObjectLine(d.Object), Line(kResult, enumText(d.ObjectReason))};
}
// Error is an enumeration with translated names, while Info is the payload's free text and is
// shown untranslated. An empty Info still yields its line, so the number of lines is fixed.
QStringList Details(const VE::OASTaskErrorEventData& d) {
  return {Line(kReason, enumText(d.Error)), Line(kInfo, Wide(d.Info))};
}
QStringList Details(const VE::ODSTaskErrorEventData& d) {
  return {Line(kReason, enumText(d.Error)), Line(kInfo, Wide(d.Info))};
}

// Serves the additions to quarantine and to backup alike. The payload type is the same, so just
// the title, picked by event id, tells the two messages apart.
QStringList Details(const QSE::AddObject& d) { return {Line(kObject, Wide(d.FileName))}; }
QStringList Details(const QSE::Object& d) { return {Line(kObject, Wide(d.FileName))}; }
QStringList Details(const QSE::SizeLimitReachedInfo& d) {
  return {Line(kObject, Wide(d.FileName)), Line(kSize, d.Size)};
}
// The current size leads, then the two limits. A size of 1073741824 with limits of 2147483648 and
// 536870912 is written with these digits, not scaled to larger units.
QStringList Details(const QSE::SoftSizeLimitExceededInfo& d) {
  return {Line(kSize, d.CurrentSize), Line(kSizeLimit, d.SizeLimit),
          Line(kSoftSizeLimit, d.SoftSizeLimit)};
}
// The reason here is the payload's own description, not an enumeration, so it appears in the
// language it was written in, for example "reason: disk full".
QStringList Details(const QSE::AddFailedInfo& d) {
  return {Line(kObject, Wide(d.FileName)), Line(kReason, Wide(d.Description))};
}

// The lines come in the same order as for the other threat payload, but the object is of another
// type and the threat names are a narrow string.
QStringList Details(const QS::ThreatDetected& d) {
  // Here only the certainty's value is lowered.
  return {Line(kObject, Wide(d.Object.FileName)), Line(kThreatName, Narrow(d.ThreatNames)),
          Line(kVerdict, enumText(d.VerdictType).toLower()),
          Line(kDangerLevel, enumText(d.DangerLevel).toLower()),
          Line(kCertainty, enumText(d.DetectCertainty).toLower())};
}
QStringList Details(const QS::ObjectProcessingError& d) {
  return {Line(kObject, Wide(d.Object.FileName)), Line(kReason, enumText(d.Reason))};
}
// Shared by four events (curable, false detect, password protected, corrupted), which differ by
// title alone.
QStringList Details(const QS::QSObject& d) { return {Line(kObject, Wide(d.FileName))}; }

// Each date is cut to 32 bits on its own, so an end date of -1 shows as the latest 32-bit time and
// is not treated as a missing date.
QStringList Details(const ESE::EventsMoved& d) {
  return {Line(kDateFrom, Date(d.BeginDate)), Line(kDateTo, Date(d.EndDate)),
          Line(kPath, Narrow(d.Path)), Line(kReason, enumText(d.Reason))};
}
QStringList Details(const ESE::EventsErased& d) {
  return {Line(kDateFrom, Date(d.BeginDate)), Line(kDateTo, Date(d.EndDate)),
          Line(kReason, enumText(d.Reason))};
}

// ---- Titles, one per event of the table ------------------------------------

template <EventId Id>
constexpr const char* kTitle = nullptr;

// Pastes the suffix onto "et" and specialises kTitle for that event. A suffix without such an
// enumerator does not compile, nor does a second title for the same event. An event left out keeps
// the primary template's null, which the static_assert in eventMessageOf catches.
#define HALVGARD_GUI_TITLE_(suffix, text) \
  template <>                             \
  constexpr const char* kTitle<EventTypeEnum::et##suffix> = text;

// Titles carry no "%1" and no colon, and the tests check for the missing colon. Two pairs of
// events share a text, such as ThreatDetectedEvent and ThreatDetected, so a title cannot be used
// to find the event it came from.
HALVGARD_GUI_TITLE_(AVBasesAttachedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Anti-Virus bases attached"))
HALVGARD_GUI_TITLE_(AVBasesAreOutOfDateEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Anti-Virus bases are out of date"))
HALVGARD_GUI_TITLE_(AVBasesAreTotallyOutOfDateEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Anti-Virus bases are totally out of date"))
HALVGARD_GUI_TITLE_(UpdateSourceSelectedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Update source selected"))
HALVGARD_GUI_TITLE_(UpdateSourceNotSelectedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Update source NOT selected"))
HALVGARD_GUI_TITLE_(NothingToUpdateEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Nothing to update"))
HALVGARD_GUI_TITLE_(ModuleDownloadedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Module downloaded"))
HALVGARD_GUI_TITLE_(ModuleNotDownloadedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Module NOT downloaded"))
HALVGARD_GUI_TITLE_(AVBasesIntegrityCheckOKEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Anti-Virus bases integrity check OK"))
HALVGARD_GUI_TITLE_(AVBasesIntegrityCheckFailedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Anti-Virus bases integrity check failed"))
HALVGARD_GUI_TITLE_(ModuleRetranslatedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Module retranslated"))
HALVGARD_GUI_TITLE_(ModuleNotRetranslatedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Module NOT retranslated"))
HALVGARD_GUI_TITLE_(UpdateErrorEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Update error"))
HALVGARD_GUI_TITLE_(RetranslationErrorEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Retranslation error"))
HALVGARD_GUI_TITLE_(AVBasesRollbackCompletedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Anti-Virus bases rollback completed"))
HALVGARD_GUI_TITLE_(AVBasesRollbackErrorEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Anti-Virus bases rollback error"))
HALVGARD_GUI_TITLE_(AVBasesAppliedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Anti-Virus bases applied"))
HALVGARD_GUI_TITLE_(PackedObjectDetectedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Packed object detected"))
HALVGARD_GUI_TITLE_(ThreatDetectedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Threat detected"))
HALVGARD_GUI_TITLE_(ObjectProcessedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Object processed"))
HALVGARD_GUI_TITLE_(ObjectNotProcessedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Object not processed"))
HALVGARD_GUI_TITLE_(ObjectProcessingErrorEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Object processing error"))
HALVGARD_GUI_TITLE_(ObjectDisinfectedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Object disinfected"))
HALVGARD_GUI_TITLE_(ObjectNotDisinfectedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Object not disinfected"))
HALVGARD_GUI_TITLE_(ObjectDeletedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Object deleted"))
HALVGARD_GUI_TITLE_(ObjectBlockedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Object blocked"))
HALVGARD_GUI_TITLE_(ObjectActionsCompletedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Object actions completed"))
HALVGARD_GUI_TITLE_(TaskSettingsChangedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Task settings changed"))
HALVGARD_GUI_TITLE_(TaskStateChangedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Task state changed"))
HALVGARD_GUI_TITLE_(OASTaskErrorEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "OAS task error"))
HALVGARD_GUI_TITLE_(ODSTaskErrorEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "ODS task error"))
HALVGARD_GUI_TITLE_(ApplicationStartedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Application started"))
HALVGARD_GUI_TITLE_(ApplicationShutdownEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Application stopped"))
HALVGARD_GUI_TITLE_(ApplicationSettingsChangedEvent, QT_TRANSLATE_NOOP("VigilManagerMessage", "Application settings changed"))
HALVGARD_GUI_TITLE_(ObjectAddedToQuarantine, QT_TRANSLATE_NOOP("VigilManagerMessage", "Object added to quarantine"))
HALVGARD_GUI_TITLE_(ObjectAddedToBackup, QT_TRANSLATE_NOOP("VigilManagerMessage", "Object added to backup"))
HALVGARD_GUI_TITLE_(ObjectRemovedFromQuarantine, QT_TRANSLATE_NOOP("VigilManagerMessage", "Object removed from quarantine"))
HALVGARD_GUI_TITLE_(ObjectRemovedFromBackup, QT_TRANSLATE_NOOP("VigilManagerMessage", "Object removed from backup"))
HALVGARD_GUI_TITLE_(ObjectRestoredFromQuarantine, QT_TRANSLATE_NOOP("VigilManagerMessage", "Object restored from quarantine"))
HALVGARD_GUI_TITLE_(ObjectRestoredFromBackup, QT_TRANSLATE_NOOP("VigilManagerMessage", "Object restored from backup"))
HALVGARD_GUI_TITLE_(SizeLimitReached, QT_TRANSLATE_NOOP("VigilManagerMessage", "Size limit reached"))
HALVGARD_GUI_TITLE_(SoftSizeLimitExceeded, QT_TRANSLATE_NOOP("VigilManagerMessage", "Soft size limit reached"))
HALVGARD_GUI_TITLE_(ObjectAddToQuarantineFailed, QT_TRANSLATE_NOOP("VigilManagerMessage", "Failed to add object to quarantine"))
HALVGARD_GUI_TITLE_(ObjectAddToBackupFailed, QT_TRANSLATE_NOOP("VigilManagerMessage", "Failed to add object to backup"))
HALVGARD_GUI_TITLE_(ThreatDetected, QT_TRANSLATE_NOOP("VigilManagerMessage", "Threat detected"))
HALVGARD_GUI_TITLE_(ObjectProcessingError, QT_TRANSLATE_NOOP("VigilManagerMessage", "Object processing error"))
HALVGARD_GUI_TITLE_(ObjectCurable, QT_TRANSLATE_NOOP("VigilManagerMessage", "Object curable"))
HALVGARD_GUI_TITLE_(FalseDetect, QT_TRANSLATE_NOOP("VigilManagerMessage", "False detect"))
HALVGARD_GUI_TITLE_(PasswordProtected, QT_TRANSLATE_NOOP("VigilManagerMessage", "Object protected by password"))
HALVGARD_GUI_TITLE_(Corrupted, QT_TRANSLATE_NOOP("VigilManagerMessage", "Object corrupted"))
HALVGARD_GUI_TITLE_(EventsMoved, QT_TRANSLATE_NOOP("VigilManagerMessage", "Events moved"))
HALVGARD_GUI_TITLE_(EventsErased, QT_TRANSLATE_NOOP("VigilManagerMessage", "Events erased"))
#undef HALVGARD_GUI_TITLE_

}  // namespace

// The id is the template argument because a payload type can belong to several events; the payload
// type follows from the id.
template <EventId Id>
QStringList eventMessageOf(const EventData<Id>& data) {
  // Depends on Id, so it is checked for each instantiation made by the table expansion below.
  // Without it a null pointer would reach Translated at run time.
  static_assert(kTitle<Id> != nullptr, "every event of the table has a title");
  // The title is element 0, so the list is never empty.
  QStringList lines{Translated(kTitle<Id>)};
  // Overload resolution picks the lines from the payload type, and appending a list adds its
  // elements in their order.
  lines << Details(data);
  return lines;
}

// Defines what the header declares as extern template; without it, users of the header would
// compile and then fail to link. It has to stay after the titles and the Details overloads,
// because the expansion instantiates the body that uses them.
#define HALVGARD_GUI_MESSAGE_DEF_(id, name, suffix, payload) \
  template QStringList eventMessageOf<EventTypeEnum::et##suffix>(const payload&);
// A new table row needs a title above and, if its payload type is new, a Details overload, but no
// edit here.
HALVGARD_EVENT_TABLE(HALVGARD_GUI_MESSAGE_DEF_)
#undef HALVGARD_GUI_MESSAGE_DEF_

QStringList eventMessage(unsigned int eventId, unsigned int taskId) {
  // The title goes first here too, so the list has the same shape as a known event's message. Both
  // numbers are unsigned: an id of 4294967295 shows as such and not as -1.
  return {Translated(QT_TRANSLATE_NOOP("VigilManagerMessage", "Unknown event")),
          Line(kEventId, eventId), Line(kTaskId, taskId)};
}

// Fetches the locale on each call; the overload that takes one spares this when many dates are
// written in a row.
QString shortDateText(unsigned long long secondsSinceEpoch) {
  return shortDateText(secondsSinceEpoch, Settings::get().getLocale());
}

QString shortDateText(unsigned long long secondsSinceEpoch, const QLocale& locale) {
  // Drops the upper half: 4294968296, which is 2^32 + 1000, becomes 1000. The result is unsigned,
  // so it widens to a non-negative count, and the shown times start at 1970-01-01 UTC and run into
  // 2106.
  const auto seconds = static_cast<std::uint32_t>(secondsSinceEpoch);
  // A date made from seconds alone is in local time, so the same value reads differently on
  // machines in different time zones.
  return locale.toString(QDateTime::fromSecsSinceEpoch(seconds), QLocale::ShortFormat);
}

}  // namespace VigilManager
