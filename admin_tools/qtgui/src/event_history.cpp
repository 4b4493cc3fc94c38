/*
 * Turns stored event rows into history entries and writes such entries out as tab-separated lines.
 * A received row reaches the HandleEvent overload for its event type; the overload passes its
 * record to Append, which decodes it, words the message and adds one entry to the list given to
 * the notifier. The export works from the finished entries alone and does not go back to their
 * records.
 */
#include "admin_tools/qtgui/src/event_history.h"

#include <utility>

#include <QTextStream>

#include "Loom/protocol/payload.h"
#include "admin_tools/qtgui/src/event_messages.h"
#include "admin_tools/qtgui/src/keep_unnamed_numbers.h"
#include "admin_tools/qtgui/src/settings.h"
#include "admin_tools/qtgui/src/shown_enumerations.h"
#include "common_files/exception.h"
#include "fabric/serialization/struct_decl.h"

namespace VigilManager {

namespace {

namespace ES = Vigil::EventStorage;
namespace FS = fabric::Serialization;

// ES::GetObject's serializer, reading as the history shows: unnamed
// enumeration numbers kept. Used only for rows whose normal reading failed on
// exactly such a number.
template <class Box>
struct KeepingNumbers {
  static void Deserialize(Box& box, const FS::Container& c,
                          const Loom::protocol::ProtocolSerializationStrategy*) {
    readKeepingNumbers(box, c);
  }
};

template <class Record>
void Append(std::vector<EventHistoryEntry>& entries, const std::shared_ptr<Record>& record,
            ES::ID_t instance_id) {
  using Box = typename Record::BoxType;
  constexpr auto kId = static_cast<EventId>(Record::kObjectId);
  // The entry's arguments are computed before the list grows, so a throw from decoding or wording
  // leaves no half-made row and the second reading adds the only one. Errors of other types go
  // straight to the caller.
  try {
    const Box& box = record->GetObject();
    entries.emplace_back(instance_id, box.Header, eventMessageOf<kId>(box.EventData), record);
  } catch (const CommonFiles::Util::ItemToStringEnumError&) {
    const Box box = ES::GetObject<Box, KeepingNumbers<Box>>(record->GetBuffer());
    entries.emplace_back(instance_id, box.Header, eventMessageOf<kId>(box.EventData), record);
  }
}

}  // namespace

EventHistoryEntry::EventHistoryEntry(int id, const ES::Metadata& header, QStringList text,
                                     std::shared_ptr<const ES::Object> record)
    : id(id),
      taskName(QString::fromStdWString(header.TaskName)),
      text(std::move(text)),
      date(static_cast<std::int64_t>(header.Date)),
      severity(header.Severity),
      record(std::move(record)) {}

QString severityText(const ES::Severity& severity) { return enumText(severity); }

QString newestFirst(const QString& filter) { return filter + QStringLiteral(" {InstanceID,d}"); }

EventHistoryNotifier::EventHistoryNotifier(std::vector<EventHistoryEntry>* entries)
    : entries_(entries) {
  // The notifier keeps the bare pointer, so the list must outlive it. The assertion acts in debug
  // builds only.
  Q_ASSERT_X(entries != nullptr, "admin_tools/qtgui/src/event_history", "null eventsList provided");
}

// Defines one overload per row of the event table, matching the header's declarations, which come
// from the same table.
#define HALVGARD_GUI_HISTORY_HANDLER_(id, name, suffix, payload)                            \
  void EventHistoryNotifier::HandleEvent(std::shared_ptr<ES::suffix> event, ES::ID_t instance_id) { \
    Append(*entries_, event, instance_id);                                                 \
  }
HALVGARD_EVENT_TABLE(HALVGARD_GUI_HISTORY_HANDLER_)
#undef HALVGARD_GUI_HISTORY_HANDLER_

bool writeEventsHistory(QTextStream& out, const std::vector<EventHistoryEntry>& entries) {
  const QLocale locale = Settings::get().getLocale();
  const QString separator = QStringLiteral(", ");
  for (const EventHistoryEntry& entry : entries) {
    out << shortDateText(static_cast<unsigned long long>(entry.date), locale) << '\t'
        << severityText(entry.severity) << '\t' << entry.taskName;
    // Lines "A", "B", "C" give the fields "A" and "B, C"; without lines no tab follows the task
    // name.
    if (!entry.text.isEmpty()) out << '\t' << entry.text.first();
    if (entry.text.size() > 1) out << '\t' << entry.text.mid(1).join(separator);
    out << '\n';
  }
  // The stream buffers its output, so a failed write may show in the status only after the flush.
  out.flush();
  return out.status() == QTextStream::Ok;
}

}  // namespace VigilManager
