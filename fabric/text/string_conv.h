// Conversion between wide and narrow text through the process's current
// locale (LC_CTYPE). Unlike CommonFiles::conv it never substitutes: a text the
// locale cannot convert raises fabric::Error.
#pragma once

#include <string>

namespace fabric {
namespace text {

namespace detail {

// Converts up to the terminating NUL; throws fabric::Error (subsystem 0,
// code 0) when a character cannot be converted. Each call keeps its own
// conversion state. A null pointer converts to an empty string.
std::string conv_to_char(const wchar_t* text);
std::wstring conv_to_wchar(const char* text);

template <class To>
struct string_conv_impl;

template <>
struct string_conv_impl<char> {
  static std::string do_conv(const wchar_t* text) { return conv_to_char(text); }
  static std::string do_conv(const char* text) { return text ? std::string(text) : std::string(); }
};

template <>
struct string_conv_impl<wchar_t> {
  static std::wstring do_conv(const char* text) { return conv_to_wchar(text); }
  static std::wstring do_conv(const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring();
  }
};

}  // namespace detail

// string_conv<To, From>(text): `text` as a string of `To`. Both forms stop at
// the first NUL character.
template <class To, class From>
std::basic_string<To> string_conv(const From* text) {
  return detail::string_conv_impl<To>::do_conv(text);
}

template <class To, class From>
std::basic_string<To> string_conv(const std::basic_string<From>& text) {
  return detail::string_conv_impl<To>::do_conv(text.c_str());
}

}  // namespace text
}  // namespace fabric
