// One stored event as one record of the event-log query's output.
//
// XML (data format 2): one <Event> element in the indented layout
// (fabric/serialization/xml_text.h), without a declaration, followed by an
// empty line: EventType, EventId, Date, TaskName, TaskType, RuntimeTaskID,
// [TaskID] and the payload as "root", one element per line.
// Text (data format 3): EventType=, EventId=, Date="...", TaskName=,
// TaskType=, RuntimeTaskID=, [TaskID=] lines, the payload's INI text and an
// empty line. Payload values keep their control characters escaped as in
// the event output (\r, \n, \x1b: common_files/control_escape.h), and so
// does the task name, unquoted: a record stays one block of lines, and
// nothing stored reaches the reader's terminal as a sequence of its own.
// The payloads that carry a task identifier of their own (AddObject,
// AddFailedInfo, TaskSettingsChangedEventData) get no TaskID item.
#pragma once

#include <ctime>
#include <ostream>
#include <string>

#include "Loom/serialize_util/data_format.h"
#include "admin_tools/console_plugin/events/event_serializer.h"
#include "admin_tools/console_plugin/events/structure_writer.h"
#include "common_files/control_escape.h"
#include "common_files/conv.h"
#include "configurator_iface/src/configurator_types.h"
#include "event_manager_iface/event_type.h"
#include "include/vigil/time_conv.h"

// The display name of a stored record's task class; a code without a name
// gives "Unknown code(<code>)" in a buffer of the calling thread that its
// next such call overwrites.
const char* task_type_name(int code);

namespace stored_events_detail {
// `text` with its line ends as an XML reader takes them: CR LF and a lone CR
// become LF. The task name has always been written that way.
std::string XmlLineEnds(const std::string& text);
}  // namespace stored_events_detail

// Writes one whole record to `out`, unflushed (the command flushes its output
// once, at the end). The event type's name is looked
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
    std::string record;
    console_events::XmlRecord xml(record);
    xml.Item(L"EventType", name);
    xml.Item(L"EventId", event_id);
    xml.Item(L"Date", when);
    xml.Item(L"TaskName", stored_events_detail::XmlLineEnds(task));
    xml.Item(L"TaskType", class_name);
    xml.Item(L"RuntimeTaskID", runtime_task_id);
    if constexpr (with_task_id) xml.Item(L"TaskID", task_id);
    xml.Payload(data);
    xml.Finish();
    record += '\n';
    out << record;
  } else {
    // One write a record: the output is the command's, written through the
    // C library's stream, which takes its lock for every write.
    std::string record = "EventType=" + name + "\nEventId=" + std::to_string(event_id) +
                         "\nDate=\"" + when + "\"\nTaskName=" +
                         CommonFiles::ControlsEscaped(task) + "\nTaskType=" +
                         class_name + "\nRuntimeTaskID=" + std::to_string(runtime_task_id) +
                         "\n";
    if constexpr (with_task_id) record += "TaskID=" + std::to_string(task_id) + "\n";
    const std::size_t header = record.size();
    try {
      console_events::AppendIniText(record, data, console_events::LineBreaks::Escape);
    } catch (...) {
      out.write(record.data(), static_cast<std::streamsize>(header));
      throw;
    }
    record += '\n';
    out << record;
  }
}
