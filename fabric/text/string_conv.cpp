#include "fabric/text/string_conv.h"

#include <cwchar>

#include "fabric/error/error.h"

namespace fabric {
namespace text {
namespace detail {

namespace {

constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

// Every locale the C library accepts encodes the ASCII characters as their
// own single bytes, so a text of them alone is copied across without the
// locale's converter (the names of the XML records' elements, say, which are
// converted for every record).
template <class To, class From>
bool CopyAscii(const From* text, std::basic_string<To>& out) {
  std::size_t length = 0;
  for (; text[length] != 0; ++length)
    if (static_cast<unsigned long>(text[length]) >= 0x80) return false;
  out.assign(text, text + length);
  return true;
}

}  // namespace

std::string conv_to_char(const wchar_t* text) {
  if (!text) return std::string();
  std::string ascii;
  if (CopyAscii(text, ascii)) return ascii;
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
  std::wstring ascii;
  if (CopyAscii(text, ascii)) return ascii;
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
