/*
 * Turns a DISPLAY value into a checked suffix, or refuses it. lockFileSuffix picks the form by
 * where the first colon stands and takes the number from NumberAt; it then tests the assembled
 * text, so a copied host and a value taken whole meet the same rules.
 */
#include "admin_tools/qtgui/startup/lock_file_suffix.h"

namespace startup {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '.' || c == '_' ||
         c == '-';
}

// The run of digits at `at` in `value`, when there is one and what follows
// it may be dropped: after the run's first non-digits, no line break.
std::optional<std::string> NumberAt(const std::string& value, std::size_t at) {
  std::size_t end = at;
  while (end < value.size() && IsDigit(value[end])) ++end;
  if (end == at) return std::nullopt;
  // In "h:0.1\n" the run "0" ends at index 3 and this scan stops on the "1", so the break at index
  // 5 refuses the value. In "h:0\n" no digit follows, the scan reaches the end and the break is
  // let go.
  std::size_t rest = end;
  while (rest < value.size() && !IsDigit(value[rest])) ++rest;
  if (value.find('\n', rest) != std::string::npos) return std::nullopt;
  return value.substr(at, end - at);
}

}  // namespace

std::optional<std::string> lockFileSuffix(const char* display) {
  const std::string value = display ? display : "";
  if (value.empty()) return ".0";
  std::string suffix = value;
  const std::size_t colon = value.find(':');
  if (colon != std::string::npos && colon > 0) {
    const std::optional<std::string> number = NumberAt(value, colon + 1);
    if (!number) return std::nullopt;
    suffix = "." + value.substr(0, colon) + "." + *number;
  } else if (const std::size_t digit = value.find_first_of("0123456789");
             digit != std::string::npos) {
    const std::optional<std::string> number = NumberAt(value, digit);
    if (!number) return std::nullopt;
    suffix = "." + *number;
  }
  for (char c : suffix)
    if (!IsNameCharacter(c)) return std::nullopt;
  // Tested on the finished suffix because the added dot counts: ".host:0" gives "..host.0".
  if (suffix.find("..") != std::string::npos) return std::nullopt;
  return suffix;
}

}  // namespace startup
