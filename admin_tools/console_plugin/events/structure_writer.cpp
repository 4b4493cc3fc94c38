#include "admin_tools/console_plugin/events/structure_writer.h"

#include <cstring>

namespace console_events::detail {

namespace fs = fabric::Serialization;

std::string IniText(const Loom::SerializeUtil::BinaryBuffer& bytes) {
  std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
  if (!wide.empty()) std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
  return CommonFiles::conv::ConvertWString()(wide);
}

void ThrowUnknownFormat(const char* file, unsigned line) {
  throw application_error("The data serialization format is unknown.",
                          application_error::context(file, line, nullptr, std::string()));
}

std::string EscapeLineBreaksInQuotes(const std::string& ini) {
  // The INI writer quotes every text value and escapes its quotes and
  // backslashes, so quoting is known exactly: a line break inside quotes is
  // value text, and is written as the two characters \r or \n.
  std::string out;
  out.reserve(ini.size());
  bool quoted = false;
  bool escaped = false;
  for (char c : ini) {
    if (quoted && !escaped && (c == '\n' || c == '\r')) {
      out += c == '\n' ? "\\n" : "\\r";
      continue;
    }
    if (quoted && !escaped && c == '\\') {
      escaped = true;
    } else {
      if (!escaped && c == '"') quoted = !quoted;
      escaped = false;
    }
    out += c;
  }
  return out;
}

}  // namespace console_events::detail
