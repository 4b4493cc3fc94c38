// Tests and fuzzing only: the INI text of a structure, and the text event
// record around it, as the control tool made them before the INI text writer
// wrote them straight: the INI container's tree, its wide text converted to
// the locale's multibyte text, and for records every control character
// escaped in that text afterwards. Kept as the reference the
// straight text's bytes are compared with.
#pragma once

#include <cstring>
#include <ctime>
#include <sstream>
#include <string>

#include "Loom/serialize_util/serialize_util.h"
#include "Loom/settings/checked_file_strategy.h"
#include "admin_tools/console_plugin/events/event_serializer.h"
#include "admin_tools/console_plugin/events/structure_writer.h"
#include "common_files/conv.h"
#include "event_manager_iface/event_type.h"
#include "include/vigil/time_conv.h"

namespace console_events::testing {

// The INI container's bytes (wide characters, four bytes each) as multibyte
// text of the current locale.
inline std::string ReferenceIniBytesAsText(const Loom::SerializeUtil::BinaryBuffer& bytes) {
  std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
  if (!wide.empty()) std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
  return CommonFiles::conv::ConvertWString()(wide);
}

// The INI text with every control character escaped: inside a quoted value
// C0 and DEL as "\n", "\r", "\t" or "\xhh", C1 (its UTF-8 bytes) as
// "\u00hh"; outside, where only a char value can hold one (the container
// writes those unquoted, a line feed aside), the escape between quotes. The
// container quotes every text value and escapes its quotes and backslashes,
// so quoting is known exactly from the bytes.
inline std::string ReferenceEscapeControlsInQuotes(const std::string& ini) {
  static const char hex[] = "0123456789abcdef";
  auto escape = [](unsigned c) {
    if (c == '\n') return std::string("\\n");
    if (c == '\r') return std::string("\\r");
    if (c == '\t') return std::string("\\t");
    return std::string(c >= 0x80 ? "\\u00" : "\\x") + hex[c >> 4] + hex[c & 0xF];
  };
  std::string out;
  out.reserve(ini.size());
  bool quoted = false;
  bool escaped = false;
  for (std::size_t i = 0; i < ini.size(); ++i) {
    const auto c = static_cast<unsigned char>(ini[i]);
    const bool c0 = c < 0x20 || c == 0x7F;
    if (!quoted && c0 && c != '\n') {
      out += '"' + escape(c) + '"';
      continue;
    }
    if (quoted && !escaped && c0) {
      out += escape(c);
      continue;
    }
    if (quoted && !escaped && c == 0xC2 && i + 1 < ini.size() &&
        static_cast<unsigned char>(ini[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(ini[i + 1]) <= 0x9F) {
      out += escape(static_cast<unsigned char>(ini[++i]));
      continue;
    }
    if (quoted && !escaped && c == '\\') {
      escaped = true;
    } else {
      if (!escaped && c == '"') quoted = !quoted;
      escaped = false;
    }
    out += static_cast<char>(c);
  }
  return out;
}

// The INI text of `value` under the checked file strategy, through the INI
// container; throws what that path threw.
template <class T>
std::string ReferenceIniText(const T& value, LineBreaks breaks) {
  using Loom::SerializeUtil::ContainerSelector;
  using Loom::SerializeUtil::DataFormat;
  using Strategy = Loom::Settings::CheckedFileSerializationStrategy;
  auto container = ContainerSelector<DataFormat::Ini>::Create();
  const std::string text =
      ReferenceIniBytesAsText(*Loom::SerializeUtil::Serialize<T, Strategy>(value, container));
  return breaks == LineBreaks::Escape ? ReferenceEscapeControlsInQuotes(text) : text;
}

// The text record of the former writer (AppendEvent's data format 3),
// followed by its empty line; throws what that path threw.
template <class Payload>
std::string ReferenceIniRecord(Vigil::Events::EventType::Type id, const Payload& payload,
                               unsigned int task_id, unsigned int event_number, long time) {
  const std::string name = Vigil::Events::EventType::GetTypeName(id);
  const std::string date = Vigil::TimeToStr(static_cast<time_t>(time), false);
  std::ostringstream text;
  text << "EventType=" << name << "\n"
       << "EventId=" << event_number << "\n"
       << "Date=\"" << date << "\"\n";
  if constexpr (kHasTaskIdItem<Payload>) text << "TaskID=" << task_id << "\n";
  text << ReferenceIniText(payload, LineBreaks::Escape) << "\n";
  return text.str();
}

}  // namespace console_events::testing
