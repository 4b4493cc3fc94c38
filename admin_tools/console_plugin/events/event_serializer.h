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
// In text records CR and LF inside payload values are written as \r and \n
// (backslashes as \\), so every record stays one block of Name=value lines
// that scripts can read line by line. Payloads that carry a task identifier of their own (AddObject,
// AddFailedInfo, TaskSettingsChangedEventData) get no TaskID item.
// A record is built whole in memory: a failure writes nothing.
#pragma once

#include <ctime>
#include <ostream>
#include <string>
#include <type_traits>

#include "admin_tools/console_plugin/events/structure_writer.h"
#include "event_manager_iface/event_payloads.h"
#include "event_manager_iface/event_type.h"
#include "include/vigil/time_conv.h"

namespace console_events {

template <class Payload>
inline constexpr bool kHasTaskIdItem =
    !std::is_same_v<Payload, Vigil::Quarantine::Server::Events::AddObject> &&
    !std::is_same_v<Payload, Vigil::Quarantine::Server::Events::AddFailedInfo> &&
    !std::is_same_v<Payload, Loom::Events::Settings::TaskSettingsChangedEventData>;

// Appends one record to `out`. The record is built whole first: a failure
// (an identifier without a name, an unknown format, the serializer's
// errors) appends nothing.
template <class Payload>
void AppendEvent(std::string& out, Loom::SerializeUtil::DataFormat::Type format,
                 Vigil::Events::EventType::Type id, const Payload& payload, unsigned int task_id,
                 unsigned int event_number, long time) {
  using Loom::SerializeUtil::DataFormat;
  const std::string name = Vigil::Events::EventType::GetTypeName(id);
  if (format != DataFormat::Xml && format != DataFormat::Ini)
    detail::ThrowUnknownFormat(__FILE__, __LINE__);
  const std::string date = Vigil::TimeToStr(static_cast<time_t>(time), false);
  std::string record;
  if (format == DataFormat::Xml) {
    XmlRecord xml(record);
    xml.Item(L"EventType", name);
    xml.Item(L"EventId", event_number);
    xml.Item(L"Date", date);
    if constexpr (kHasTaskIdItem<Payload>) xml.Item(L"TaskID", task_id);
    xml.Payload(payload);
    xml.Finish();
    record += '\n';
  } else {
    record += "EventType=";
    record += name;
    record += "\nEventId=";
    record += std::to_string(event_number);
    record += "\nDate=\"";
    record += date;
    record += "\"\n";
    if constexpr (kHasTaskIdItem<Payload>) {
      record += "TaskID=";
      record += std::to_string(task_id);
      record += '\n';
    }
    AppendIniText(record, payload, LineBreaks::Escape);
    record += '\n';
  }
  out += record;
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
