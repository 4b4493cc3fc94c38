// The event history: the desktop client's read-only view of the product's
// event log. A page of stored events that match a filter becomes a list of
// EventHistoryEntry rows (date, severity, task, the event's message lines and
// the stored record itself); an export writes every matching event, up to the
// service layer's cap of 10000, as one tab-separated line each.
//
// Export file: UTF-8 text, one line per event, no header and no summary:
//   <date> TAB <severity> TAB <task name> [TAB <line 1> [TAB <line 2>, <line 3>, ...]] LF
// the date in the preferences' locale's short date and time form (local
// time), the severity's name translated in the context "Severity" (a number
// without a name written as that number), then the message lines: a row
// without lines has 3 fields, with one line 4, with more lines 5, the last
// holding lines 2 onwards joined with ", ". Tabs inside a name or a line are
// written unchanged.
//
// Order: the event store delivers matches oldest first (as stored) unless
// the filter sorts them. A caller that relies on newest first (the latest
// state of a task first, the newest events on the first page) passes its
// filter through newestFirst().
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "event_storage/src/demux_notifier.h"
#include "event_storage/src/stored_events.h"

class QTextStream;

namespace VigilManager {

// One row of the history.
struct EventHistoryEntry {
  // From a record whose box is decoded already (its header gives task name,
  // date and severity).
  EventHistoryEntry(int id, const Vigil::EventStorage::Metadata& header, QStringList text,
                    std::shared_ptr<const Vigil::EventStorage::Object> record);
  // From a stored record; decodes it (once: the record keeps its box), and
  // throws what the decoding throws.
  template <class Record>
  EventHistoryEntry(int id, QStringList text, const std::shared_ptr<Record>& record)
      : EventHistoryEntry(id, record->GetObject().Header, std::move(text), record) {}

  int id;              // the record's instance identifier in the event store
  QString taskName;    // the header's task name
  QStringList text;    // the event's message lines (event_messages.h)
  // The header's date whole: seconds since 1970 UTC (a date past 2038 is
  // still later than every one before it).
  std::int64_t date;
  Vigil::EventStorage::Severity severity;  // 1 Info, 2 Warning, 3 Critical; any number possible
  // The record the row was made from, kept alive by the row. Cast it to the
  // record class of its type (record->GetObjectId()) to read its own fields;
  // its GetObject() throws for a record whose data holds an enumeration value
  // without a name, which the row itself shows as a number: such a row was
  // made through the lenient reading below.
  std::shared_ptr<const Vigil::EventStorage::Object> record;
};

// The severity as the history shows it: its name translated in the context
// "Severity", or its number when it has none (stored headers may hold any).
QString severityText(const Vigil::EventStorage::Severity& severity);

// `filter` with the order "newest first" in place of the store's own: the
// latest stored first (instance identifiers descending). Events are stored as
// they happen, and this order walks the table's key backwards, where an order
// by date would sort every match before the first row comes (a second for
// 10,000 rows). The filter must not sort already.
QString newestFirst(const QString& filter);

// Turns each extracted row into an entry appended to `entries` (not owned,
// never null): the record of the row's type, its message lines and its
// header. A record whose data holds an enumeration value without a name is
// read again keeping that value's number, so the row shows it as a number
// instead of failing the page. A type outside the event table throws
// db_storage::DBStorageException "No such object ID"; bytes that do not decode
// throw the decoding error (entries appended before stay).
class EventHistoryNotifier : public Vigil::EventStorage::IObjectDemuxNotifier {
 public:
  explicit EventHistoryNotifier(std::vector<EventHistoryEntry>* entries);

#define HALVGARD_GUI_HISTORY_HANDLER_(id, name, suffix, payload) \
  void HandleEvent(std::shared_ptr<Vigil::EventStorage::suffix> event, Vigil::EventStorage::ID_t instance_id) override;
  HALVGARD_EVENT_TABLE(HALVGARD_GUI_HISTORY_HANDLER_)
#undef HALVGARD_GUI_HISTORY_HANDLER_

 private:
  std::vector<EventHistoryEntry>* entries_;
};

// Writes `entries` in the export format above. Returns false when the stream
// failed to take them.
bool writeEventsHistory(QTextStream& out, const std::vector<EventHistoryEntry>& entries);

}  // namespace VigilManager
