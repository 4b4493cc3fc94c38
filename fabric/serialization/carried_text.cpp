/*
 * Tests wide text one character at a time against the ranges XML 1.0 allows; an empty text passes,
 * and one refused character fails the whole.
 */
#include "fabric/serialization/carried_text.h"

#include <algorithm>

namespace fabric::Serialization {

bool IsXmlChar(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsCarriedText(std::wstring_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](wchar_t c) { return IsXmlChar(static_cast<std::uint32_t>(c)); });
}

}  // namespace fabric::Serialization
