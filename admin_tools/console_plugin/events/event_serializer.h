// One event as one record of the control tool's event output.
//
// XML (data format 2): one element, laid out by the normaliser, with no
// declaration, followed by a line end:
//   <Event><EventType>name</EventType><EventId>n</EventId>
//          <Date>YYYY-MM-DD hh:mm:ss</Date>[<TaskID>t</TaskID>]<root>...</root></Event>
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
#include <sstream>
#include <string>
#include <type_traits>

#include "Loom/serialize_util/normalyze_xml.h"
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

namespace detail {
// The normalised record without the declaration line.
std::string WithoutDeclaration(const std::string& normalised);
}  // namespace detail

template <class Payload>
void SaveEvent(std::ostream& out, Loom::SerializeUtil::DataFormat::Type format,
               Vigil::Events::EventType::Type id, const Payload& payload, unsigned int task_id,
               unsigned int event_number, long time) {
  using Loom::SerializeUtil::DataFormat;
  const std::string name = Vigil::Events::EventType::GetTypeName(id);
  if (format != DataFormat::Xml && format != DataFormat::Ini)
    detail::ThrowUnknownFormat(__FILE__, __LINE__);
  const std::string date = Vigil::TimeToStr(static_cast<time_t>(time), false);
  std::ostringstream record;
  if (format == DataFormat::Xml) {
    record << "<Event><EventType>" << name << "</EventType><EventId>" << event_number
           << "</EventId><Date>" << date << "</Date>";
    if constexpr (kHasTaskIdItem<Payload>) record << "<TaskID>" << task_id << "</TaskID>";
    write_structure(payload, format, record, false);
    record << "</Event>";
    std::string normalised;
    Loom::Xml::NormalyzeXML(record.str(), normalised);
    out << detail::WithoutDeclaration(normalised) << "\n";
  } else {
    record << "EventType=" << name << "\n"
           << "EventId=" << event_number << "\n"
           << "Date=\"" << date << "\"\n";
    if constexpr (kHasTaskIdItem<Payload>) record << "TaskID=" << task_id << "\n";
    write_structure(payload, format, record, true, LineBreaks::Escape);
    record << "\n";
    out << record.str();
  }
  out.flush();
}

}  // namespace console_events
