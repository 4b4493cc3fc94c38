// The desktop client's event history over stored event records: the first
// byte picks the stored type (of the 52), the rest are the record's bytes.
// A record is decoded as the history decodes it, falling back to the reading
// that keeps unnamed enumeration numbers (readKeepingNumbers), and every
// field is formatted as the history shows and exports it: message lines,
// date, severity and task name. Bytes that hold no record end in the
// decoding's fabric::Error; a record refused only for an unnamed number must
// come through the fallback.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QSettings>
#include <QString>
#include <QTextStream>

#include "admin_tools/qtgui/src/event_history.h"
#include "common_files/exception.h"
#include "event_storage/src/stored_events.h"
#include "fabric/error/error.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::gui_stored_events {
namespace {

namespace ES = Vigil::EventStorage;
using Bytes = std::vector<unsigned char>;

template <class Stored>
void Show(const Bytes& bytes) {
  std::vector<VigilManager::EventHistoryEntry> entries;
  VigilManager::EventHistoryNotifier history(&entries);
  try {
    history.HandleEvent(std::make_shared<Stored>(bytes), 7);
  } catch (const fabric::Error&) {
    // The strict reading must have failed for something else than an
    // unnamed number: such a record is the fallback's to show.
    try {
      ES::GetObject<typename Stored::BoxType>(bytes);
    } catch (const CommonFiles::Util::ItemToStringEnumError&) {
      throw Finding("a record refused only for an unnamed number is not shown");
    } catch (const fabric::Error&) {
    }
    return;
  }
  Check(entries.size() == 1, "one record makes one row");
  QString text;
  QTextStream out(&text);
  Check(VigilManager::writeEventsHistory(out, entries), "the export took the row");
  (void)VigilManager::severityText(entries.front().severity);
}

const std::vector<std::function<void(const Bytes&)>>& Shows() {
  static const std::vector<std::function<void(const Bytes&)>> all = {
#define HALVGARD_FUZZ_GUI_STORED_(id, name, suffix, payload) &Show<ES::suffix>,
      HALVGARD_EVENT_TABLE(HALVGARD_FUZZ_GUI_STORED_)
#undef HALVGARD_FUZZ_GUI_STORED_
  };
  return all;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const bool settled = [] {
    // The preferences (locale, language) are read once; from nowhere, so
    // that a run does not depend on the user's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStringLiteral("/proc/self/nonexistent-halvgard-fuzz"));
    UseUtf8Locale();
    return true;
  }();
  (void)settled;
  Shows()[data[0] % Shows().size()](Bytes(data + 1, data + size));
  return 0;
}

}  // namespace fuzz::gui_stored_events
