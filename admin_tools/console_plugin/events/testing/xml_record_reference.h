// Tests and fuzzing only: the XML event record as the control tool made it
// before the indented writer wrote it straight (the payload in the XML
// container's one-line form inside the record's elements, the whole record
// re-indented by libxml2 and libxslt), kept as the reference the record's
// bytes are compared with.
#pragma once

#include <sstream>
#include <string>

#include "Loom/xml_normaliser/normalyze_xml.h"
#include "admin_tools/console_plugin/events/event_serializer.h"
#include "admin_tools/console_plugin/events/testing/event_rows.h"
#include "event_manager_iface/event_type.h"

namespace console_events::testing {

// The record of the former writer, followed by its empty line, or what it
// threw.
template <class Payload>
std::string ReferenceXmlRecord(Vigil::Events::EventType::Type id, const Payload& payload,
                               unsigned int task_id, unsigned int event_number, long time) {
  const std::string name = Vigil::Events::EventType::GetTypeName(id);
  const std::string date = Vigil::TimeToStr(static_cast<time_t>(time), false);
  std::ostringstream record;
  record << "<Event><EventType>" << name << "</EventType><EventId>" << event_number
         << "</EventId><Date>" << date << "</Date>";
  if constexpr (kHasTaskIdItem<Payload>) record << "<TaskID>" << task_id << "</TaskID>";
  write_structure(payload, Loom::SerializeUtil::DataFormat::Xml, record, false);
  record << "</Event>";
  std::string normalised;
  Loom::Xml::NormalyzeXML(record.str(), normalised);
  const auto end = normalised.find("?>\n");
  return (end == std::string::npos ? normalised : normalised.substr(end + 3)) + "\n";
}

}  // namespace console_events::testing
