#include "fabric/text/string_conv.h"

#include <cwchar>

#include "fabric/error/error.h"

namespace fabric {
namespace text {
namespace detail {

namespace {

constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

}  // namespace

std::string conv_to_char(const wchar_t* text) {
  if (!text) return std::string();
  // Measure first: a text that does not convert fails here already, and the
  // failure must not be taken for a size.
  std::mbstate_t state{};
  const wchar_t* src = text;
  const std::size_t size = std::wcsrtombs(nullptr, &src, 0, &state);
  if (size == kFailed) FABRIC_THROW_ERROR(0, "conv_to_char called wcstombs() and failed.");

  std::string out(size + 1, '\0');
  state = std::mbstate_t{};
  src = text;
  const std::size_t written = std::wcsrtombs(out.data(), &src, out.size(), &state);
  if (written == kFailed) FABRIC_THROW_ERROR(0, "conv_to_char called wcstombs() and failed.");
  out.resize(written);
  return out;
}

std::wstring conv_to_wchar(const char* text) {
  if (!text) return std::wstring();
  std::mbstate_t state{};
  const char* src = text;
  const std::size_t size = std::mbsrtowcs(nullptr, &src, 0, &state);
  if (size == kFailed) FABRIC_THROW_ERROR(0, "conv_to_wchar called mbsrtowcs() and failed.");

  std::wstring out(size + 1, L'\0');
  state = std::mbstate_t{};
  src = text;
  const std::size_t written = std::mbsrtowcs(out.data(), &src, out.size(), &state);
  if (written == kFailed) FABRIC_THROW_ERROR(0, "conv_to_wchar called mbsrtowcs() and failed.");
  out.resize(written);
  return out;
}

}  // namespace detail
}  // namespace text
}  // namespace fabric
