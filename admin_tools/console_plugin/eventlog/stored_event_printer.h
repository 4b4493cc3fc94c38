// One stored event as one record of the event-log query's output.
//
// XML (data format 2): one <Event> element, laid out by the normaliser,
// without a declaration, followed by a line end:
//   <Event><EventType>name</EventType><EventId>n</EventId><Date>...</Date>
//          <TaskName>..</TaskName><TaskType>..</TaskType><RuntimeTaskID>r</RuntimeTaskID>
//          [<TaskID>t</TaskID>]<root>payload</root></Event>
// Text (data format 3): EventType=, EventId=, Date="...", TaskName=,
// TaskType=, RuntimeTaskID=, [TaskID=] lines, the payload's INI text and an
// empty line. Payload values keep their line breaks escaped as in the event
// output (\r, \n), so a record stays one block of lines.
// The payloads that carry a task identifier of their own (AddObject,
// AddFailedInfo, TaskSettingsChangedEventData) get no TaskID item.
#pragma once

#include <ctime>
#include <ostream>
#include <sstream>
#include <string>

#include "Loom/serialize_util/data_format.h"
#include "Loom/serialize_util/normalyze_xml.h"
#include "admin_tools/console_plugin/events/event_serializer.h"
#include "admin_tools/console_plugin/events/structure_writer.h"
#include "common_files/conv.h"
#include "configurator_iface/src/configurator_types.h"
#include "event_manager_iface/event_type.h"
#include "include/vigil/time_conv.h"

// The display name of a stored record's task class; a code without a name
// gives "Unknown code(<code>)" in a buffer of the calling thread that its
// next such call overwrites.
const char* task_type_name(int code);

namespace stored_events_detail {
// "&", "<" and ">" as XML character data.
std::string XmlText(const std::string& text);
}  // namespace stored_events_detail

// Writes one whole record and flushes `out`. The event type's name is looked
// up first (an unnamed identifier raises CommonFiles::Util::ItemToStringEnumError),
// then an unknown format raises application_error "The data serialization
// format is unknown.", then a date without a local breakdown raises
// CommonFiles::Exception "Couldn't get local time", all before anything is
// written. A decoded record of a listed type fails in no other way: its
// enumerations print (Loom/settings/enum_value.h), its task class by name or
// code. In XML nothing reaches `out` before the record is complete, in text a
// payload failure would leave the header lines written.
template <class T>
void print_event(std::ostream& out, Loom::SerializeUtil::DataFormat::Type format,
                 Vigil::Events::EventType::Type type, const T& data, unsigned int task_id,
                 unsigned int runtime_task_id, ConfiguratorIface::Settings::ClassTypes::Type task_type,
                 const std::wstring& task_name, unsigned int event_id, long date) {
  using Loom::SerializeUtil::DataFormat;
  const std::string name = Vigil::Events::EventType::GetTypeName(type);
  if (format != DataFormat::Xml && format != DataFormat::Ini)
    console_events::detail::ThrowUnknownFormat(__FILE__, __LINE__);
  const std::string class_name = task_type_name(task_type);
  const std::string task = CommonFiles::conv::ConvertWString()(task_name);
  const std::string when = Vigil::TimeToStr(static_cast<time_t>(date), false);
  constexpr bool with_task_id = console_events::kHasTaskIdItem<T>;
  if (format == DataFormat::Xml) {
    std::ostringstream record;
    record << "<Event><EventType>" << name << "</EventType><EventId>" << event_id
           << "</EventId><Date>" << when << "</Date><TaskName>"
           << stored_events_detail::XmlText(task) << "</TaskName><TaskType>" << class_name
           << "</TaskType><RuntimeTaskID>" << runtime_task_id << "</RuntimeTaskID>";
    if constexpr (with_task_id) record << "<TaskID>" << task_id << "</TaskID>";
    console_events::write_structure(data, format, record, false);
    record << "</Event>";
    std::string normalised;
    Loom::Xml::NormalyzeXML(record.str(), normalised);
    out << console_events::detail::WithoutDeclaration(normalised) << "\n";
  } else {
    out << "EventType=" << name << "\n"
        << "EventId=" << event_id << "\n"
        << "Date=\"" << when << "\"\n"
        << "TaskName=" << task << "\n"
        << "TaskType=" << class_name << "\n"
        << "RuntimeTaskID=" << runtime_task_id << "\n";
    if constexpr (with_task_id) out << "TaskID=" << task_id << "\n";
    console_events::write_structure(data, format, out, true, console_events::LineBreaks::Escape);
    out << "\n";
  }
  out.flush();
}
