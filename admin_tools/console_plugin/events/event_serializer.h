// One event as one record of the control tool's event output.
//
// XML (data format 2): one <Event> element in the indented layout
// (fabric/serialization/xml_text.h), with no declaration, followed by an
// empty line:
//   <Event>
//     <EventType>name</EventType>
//     <EventId>n</EventId>
//     <Date>YYYY-MM-DD hh:mm:ss</Date>
//     [<TaskID>t</TaskID>]
//     <root>
//       ...the payload's fields...
//     </root>
//   </Event>
// Text (data format 3): Name=value lines and an empty line:
//   EventType=name / EventId=n / Date="YYYY-MM-DD hh:mm:ss" / [TaskID=t]
//   then the payload's INI text.
// In text records the control characters inside payload values are escaped
// (common_files/control_escape.h: CR and LF as \r and \n, ESC as \x1b;
// backslashes as \\), so every record stays one block of Name=value lines
// that scripts can read line by line, and no name from outside reaches a
// terminal as a sequence of its own. Payloads that carry a task identifier of their own (AddObject,
// AddFailedInfo, TaskSettingsChangedEventData) get no TaskID item.
// A record is built whole in memory: a failure writes nothing.
#pragma once

#include <charconv>
#include <ctime>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

#include "admin_tools/console_plugin/events/structure_writer.h"
#include "event_manager_iface/event_payloads.h"
#include "event_manager_iface/event_type.h"
#include "include/vigil/time_conv.h"

namespace console_events {

namespace detail {
// `value` in decimal digits, as std::to_string writes it.
inline void AppendDecimal(std::string& out, unsigned int value) {
  char digits[16];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The name of `id`, once `format` is known to be one of the two forms.
inline const char* RecordName(Loom::SerializeUtil::DataFormat::Type format,
                              Vigil::Events::EventType::Type id) {
  using Loom::SerializeUtil::DataFormat;
  const char* const name = Vigil::Events::EventType::GetTypeName(id);
  if (format != DataFormat::Xml && format != DataFormat::Ini)
    ThrowUnknownFormat(__FILE__, __LINE__);
  return name;
}
}  // namespace detail

template <class Payload>
inline constexpr bool kHasTaskIdItem =
    !std::is_same_v<Payload, Vigil::Quarantine::Server::Events::AddObject> &&
    !std::is_same_v<Payload, Vigil::Quarantine::Server::Events::AddFailedInfo> &&
    !std::is_same_v<Payload, Loom::Events::Settings::TaskSettingsChangedEventData>;

// Appends one record to `out`, dated `date` (Vigil::TimeToStr's text of the
// time it stands for); a text record's payload is written with the buffers
// of `room` when there is one (AppendIniText). A failure (an identifier
// without a name, an unknown format, the serializer's errors) appends
// nothing: `out` is cut back to its length before the call.
template <class Payload>
void AppendEventDated(std::string& out, Loom::SerializeUtil::DataFormat::Type format,
                      Vigil::Events::EventType::Type id, const Payload& payload,
                      unsigned int task_id, unsigned int event_number, std::string_view date,
                      IniRoom* room = nullptr) {
  using Loom::SerializeUtil::DataFormat;
  const char* const name = detail::RecordName(format, id);
  if (format == DataFormat::Xml) {
    std::string record;
    XmlRecord xml(record);
    xml.Item(L"EventType", name);
    xml.Item(L"EventId", event_number);
    xml.Item(L"Date", std::string(date));
    if constexpr (kHasTaskIdItem<Payload>) xml.Item(L"TaskID", task_id);
    xml.Payload(payload);
    xml.Finish();
    record += '\n';
    out += record;
    return;
  }
  // Straight into `out`, whose room the records before have made: a record
  // of its own would grow from nothing and be copied over once more.
  const std::size_t start = out.size();
  try {
    out += "EventType=";
    out += name;
    out += "\nEventId=";
    detail::AppendDecimal(out, event_number);
    out += "\nDate=\"";
    out += date;
    out += "\"\n";
    if constexpr (kHasTaskIdItem<Payload>) {
      out += "TaskID=";
      detail::AppendDecimal(out, task_id);
      out += '\n';
    }
    AppendIniText(out, payload, LineBreaks::Escape, room);
    out += '\n';
  } catch (...) {
    out.resize(start);
    throw;
  }
}

// The same, dated `time` (seconds since the epoch) in local time.
template <class Payload>
void AppendEvent(std::string& out, Loom::SerializeUtil::DataFormat::Type format,
                 Vigil::Events::EventType::Type id, const Payload& payload, unsigned int task_id,
                 unsigned int event_number, long time) {
  // An unknown identifier or format fails before the time is looked at.
  detail::RecordName(format, id);
  AppendEventDated(out, format, id, payload, task_id, event_number,
                   Vigil::TimeToStr(static_cast<time_t>(time), false));
}

// The same record written to `out`, which is not flushed.
template <class Payload>
void SaveEvent(std::ostream& out, Loom::SerializeUtil::DataFormat::Type format,
               Vigil::Events::EventType::Type id, const Payload& payload, unsigned int task_id,
               unsigned int event_number, long time) {
  std::string record;
  AppendEvent(record, format, id, payload, task_id, event_number, time);
  out << record;
}

}  // namespace console_events
