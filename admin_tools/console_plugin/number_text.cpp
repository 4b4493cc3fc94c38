/*
 * Both parsers hand the text to one template, which lets from_chars read a number and then
 * requires it to have stopped at the very end, so '12x' or an out-of-range number gives nullopt,
 * not a partial value.
 */
#include "admin_tools/console_plugin/number_text.h"

#include <charconv>

namespace {

template <class T>
std::optional<T> parse_whole(const std::string& text) {
  if (text.empty() || text[0] == '+') return std::nullopt;
  T value{};
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value, 10);
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

}  // namespace

std::optional<unsigned int> parse_unsigned32(const std::string& text) {
  if (!text.empty() && text[0] == '-') return std::nullopt;
  return parse_whole<unsigned int>(text);
}

std::optional<long long> parse_signed64(const std::string& text) {
  return parse_whole<long long>(text);
}
