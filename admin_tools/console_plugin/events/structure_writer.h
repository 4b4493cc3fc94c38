// Writing one serializable structure as text: XML (data format 2) or INI
// name=value text (data format 3), the forms of the control tool's event
// output and settings files.
//
// XML: the XML container's element "root" with one child per field; raw
// (no declaration, no line breaks) or indented (declaration, one element per
// line: fabric/serialization/xml_text.h), written straight by the indented
// writer.
// INI: the INI container's text, the structure's own fields first as
// Name=value lines, then one section per nested structure, in the locale's
// multibyte text ("?" for what the locale cannot express), written straight
// by the INI text writer (fabric/serialization/ini_text_writer.h).
#pragma once

#include <ostream>
#include <string>

#include "Loom/serialize_util/data_format.h"
#include "Loom/serialize_util/serialize_util.h"
#include "Loom/settings/checked_file_strategy.h"
#include "admin_tools/console_plugin/app_error.h"
#include "fabric/serialization/container.h"
#include "fabric/serialization/format.h"
#include "fabric/serialization/ini_text_writer.h"
#include "fabric/serialization/xml_indented_writer.h"

namespace console_events {

namespace detail {
[[noreturn]] void ThrowUnknownFormat(const char* file, unsigned line);
// CommonFiles::Exception "Container has unfilled array elements", as the
// INI container's text refuses an array item never set.
[[noreturn]] void ThrowUnfilledArray();
}  // namespace detail

// One record of the event output in indented XML, appended to a string:
// <Event>, its items (one line each, at level 1), the payload as "root" and
// </Event>, each line ending in a line feed.
class XmlRecord {
 public:
  explicit XmlRecord(std::string& out)
      : writer_(out), event_(writer_.Open("Event")) {}

  // An item whose text is `text` (escaped as element text).
  void Item(const wchar_t* name, const std::string& text) {
    event_->Set(fabric::Serialization::Tag(0, name), text);
  }
  void Item(const wchar_t* name, unsigned int number) {
    event_->Set(fabric::Serialization::Tag(0, name), number);
  }
  // The payload under the checked file strategy, as element "root".
  template <class T>
  void Payload(const T& value) {
    const auto root = event_->CreateContainer(fabric::Serialization::Tag(0, L"root"));
    fabric::Serialization::Serializer<T>::Serialize(
        value, *root, static_cast<const Loom::Settings::CheckedFileSerializationStrategy*>(nullptr));
  }
  // Closes the record.
  void Finish() { writer_.Finish(); }

 private:
  fabric::Serialization::ExpatXml::IndentedWriter writer_;
  fabric::Serialization::ContainerPtr event_;
};

// How INI text values are written: as they are (settings files keep their
// format), or with control characters escaped (event records: a value from
// outside, such as a scanned file's name, can then never start a line of its
// own, nor send a terminal its sequences). XML needs no such care: its
// structure does not depend on lines, and its writer puts "?" for every
// character a document may not hold, the C0 controls among them.
using LineBreaks = fabric::Serialization::IniFile::LineBreaks;

// Appends the INI text of `value` under the checked file strategy to `out`.
// Throws what the serializer throws, and CommonFiles::Exception "Container
// has unfilled array elements" when an array item was never set (a declared
// structure sets every one); `out` may then hold part of the text.
// With `room`, the writer's buffers are those the text before left there
// (TextWriter::Room): texts written one after another, such as event
// records, make them once.
using IniRoom = fabric::Serialization::IniFile::TextWriter::Room;
template <class T>
void AppendIniText(std::string& out, const T& value, LineBreaks breaks, IniRoom* room = nullptr) {
  using Strategy = Loom::Settings::CheckedFileSerializationStrategy;
  IniRoom own;  // a room of its own makes the writer's buffers afresh
  fabric::Serialization::IniFile::TextWriter writer(out, breaks, room ? *room : own);
  fabric::Serialization::Serializer<T>::Serialize(value, *writer.Root(),
                                                  static_cast<const Strategy*>(nullptr));
  if (!writer.Finish()) detail::ThrowUnfilledArray();
}

// Writes `value` in `format` to `out` and flushes it. Throws application_error
// "The data serialization format is unknown." for any other format, before
// anything is written; the serializer's errors pass through with nothing
// written.
template <class T>
void write_structure(const T& value, Loom::SerializeUtil::DataFormat::Type format,
                     std::ostream& out, bool normalize, LineBreaks breaks = LineBreaks::Keep) {
  using Loom::SerializeUtil::ContainerSelector;
  using Loom::SerializeUtil::DataFormat;
  using Strategy = Loom::Settings::CheckedFileSerializationStrategy;
  if (format == DataFormat::Xml) {
    if (normalize) {
      std::string text = fabric::Serialization::ExpatXml::XmlTextConsts::Declaration;
      fabric::Serialization::ExpatXml::IndentedWriter writer(text);
      fabric::Serialization::Serializer<T>::Serialize(value, *writer.Open("root"),
                                                      static_cast<const Strategy*>(nullptr));
      writer.Finish();
      out << text;
    } else {
      auto container = ContainerSelector<DataFormat::Xml>::Create();
      auto bytes = Loom::SerializeUtil::Serialize<T, Strategy>(value, container);
      out.write(reinterpret_cast<const char*>(bytes->data()),
                static_cast<std::streamsize>(bytes->size()));
    }
  } else if (format == DataFormat::Ini) {
    std::string text;
    AppendIniText(text, value, breaks);
    out << text;
  } else {
    detail::ThrowUnknownFormat(__FILE__, __LINE__);
  }
  out.flush();
}

}  // namespace console_events
