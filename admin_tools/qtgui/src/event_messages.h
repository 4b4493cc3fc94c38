// The text of every product event the desktop client shows: one title line,
// then the detail lines in a fixed order, each a label such as "object: %1"
// with one value of the payload put in. The pop-ups join the lines into a
// balloon message; the event history keeps them in each event-log row, so a
// stored event reads as its live pop-up did.
//
// Titles and labels are translated in the context "VigilManagerMessage";
// enumeration values show as their translated names (shown_enumerations.h),
// or as their numbers when they have no name; dates as the preferences'
// locale writes a local date and time in its short form; sizes and counts
// as plain decimal digits; paths and names unchanged.
//
// Every function keeps no state, makes no request and may run on any thread
// (the event thread's pop-ups and the GUI thread's history both call them).
// Only enumeration names and dates read anything shared: the installed
// translators and the preferences' locale (Settings::getLocale, a copy).
//
// Which function makes which event's text comes from the one event table:
// eventMessageOf<id> exists for each of the 52 events (a missing title fails
// to compile), eventMessage(payload) for each payload that only one event
// carries, and the named functions below for the payloads that several events
// share.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include "event_manager_iface/event_table.h"
#include "event_manager_iface/event_type.h"
#include "event_manager_iface/typed_events.h"

namespace VigilManager {

using EventId = EventManagerIface::EventTypeEnum::Type;
template <EventId Id>
using EventData = typename EventManagerIface::EventOf<Id>::Data;

// The message of event `Id`: its title, then its detail lines.
template <EventId Id>
QStringList eventMessageOf(const EventData<Id>& data);

#define HALVGARD_GUI_MESSAGE_DECL_(id, name, suffix, payload) \
  extern template QStringList eventMessageOf<EventManagerIface::EventTypeEnum::et##suffix>(const payload&);
HALVGARD_EVENT_TABLE(HALVGARD_GUI_MESSAGE_DECL_)
#undef HALVGARD_GUI_MESSAGE_DECL_

namespace detail {
// How many events of the table carry `Payload`, and the last of them.
template <class Payload>
constexpr int EventsCarrying() {
  int count = 0;
#define HALVGARD_GUI_COUNT_(id, name, suffix, payload) count += std::is_same_v<Payload, payload> ? 1 : 0;
  HALVGARD_EVENT_TABLE(HALVGARD_GUI_COUNT_)
#undef HALVGARD_GUI_COUNT_
  return count;
}
template <class Payload>
constexpr EventId EventCarrying() {
  EventId found{};
#define HALVGARD_GUI_FIND_(id, name, suffix, payload) \
  if (std::is_same_v<Payload, payload>) found = EventManagerIface::EventTypeEnum::et##suffix;
  HALVGARD_EVENT_TABLE(HALVGARD_GUI_FIND_)
#undef HALVGARD_GUI_FIND_
  return found;
}
}  // namespace detail

// The message of the one event that carries this payload type.
template <class Payload>
  requires(detail::EventsCarrying<Payload>() == 1)
QStringList eventMessage(const Payload& data) {
  return eventMessageOf<detail::EventCarrying<Payload>()>(data);
}

// The events whose payload type others share.
inline QStringList eventMessageAddedToQuarantine(const Vigil::Quarantine::Server::Events::AddObject& d) {
  return eventMessageOf<EventManagerIface::EventTypeEnum::etObjectAddedToQuarantine>(d);
}
inline QStringList eventMessageAddedToBackup(const Vigil::Quarantine::Server::Events::AddObject& d) {
  return eventMessageOf<EventManagerIface::EventTypeEnum::etObjectAddedToBackup>(d);
}
inline QStringList eventMessageRemovedFromQuarantine(const Vigil::Quarantine::Server::Events::Object& d) {
  return eventMessageOf<EventManagerIface::EventTypeEnum::etObjectRemovedFromQuarantine>(d);
}
inline QStringList eventMessageRemovedFromBackup(const Vigil::Quarantine::Server::Events::Object& d) {
  return eventMessageOf<EventManagerIface::EventTypeEnum::etObjectRemovedFromBackup>(d);
}
inline QStringList eventMessageRestoredFromQuarantine(const Vigil::Quarantine::Server::Events::Object& d) {
  return eventMessageOf<EventManagerIface::EventTypeEnum::etObjectRestoredFromQuarantine>(d);
}
inline QStringList eventMessageRestoredFromBackup(const Vigil::Quarantine::Server::Events::Object& d) {
  return eventMessageOf<EventManagerIface::EventTypeEnum::etObjectRestoredFromBackup>(d);
}
inline QStringList eventMessageAddToQuarantineFailed(const Vigil::Quarantine::Server::Events::AddFailedInfo& d) {
  return eventMessageOf<EventManagerIface::EventTypeEnum::etObjectAddToQuarantineFailed>(d);
}
inline QStringList eventMessageAddToBackupFailed(const Vigil::Quarantine::Server::Events::AddFailedInfo& d) {
  return eventMessageOf<EventManagerIface::EventTypeEnum::etObjectAddToBackupFailed>(d);
}
inline QStringList eventMessageObjectCurable(const Vigil::QS::Events::QSObject& d) {
  return eventMessageOf<EventManagerIface::EventTypeEnum::etObjectCurable>(d);
}
inline QStringList eventMessageFalseDetect(const Vigil::QS::Events::QSObject& d) {
  return eventMessageOf<EventManagerIface::EventTypeEnum::etFalseDetect>(d);
}
inline QStringList eventMessagePasswordProtected(const Vigil::QS::Events::QSObject& d) {
  return eventMessageOf<EventManagerIface::EventTypeEnum::etPasswordProtected>(d);
}
inline QStringList eventMessageCorrupted(const Vigil::QS::Events::QSObject& d) {
  return eventMessageOf<EventManagerIface::EventTypeEnum::etCorrupted>(d);
}

// An event that has no decoder: "Unknown event", "event ID: <id>",
// "task ID: <task>".
QStringList eventMessage(unsigned int eventId, unsigned int taskId);

// A date (seconds since 1970-01-01 UTC) as the messages, the event log and its
// export write it: local time in the preferences' locale's short date and time
// format. Only the low 32 bits count, read as unsigned: the stored and sent
// dates of the product are 32-bit times.
QString shortDateText(unsigned long long secondsSinceEpoch);
// The same in `locale`, for a caller that writes many dates.
QString shortDateText(unsigned long long secondsSinceEpoch, const QLocale& locale);

}  // namespace VigilManager
