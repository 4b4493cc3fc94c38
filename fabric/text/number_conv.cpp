#include "fabric/text/number_conv.h"

#include <charconv>
#include <locale>
#include <sstream>
#include <type_traits>

#include "fabric/error/error.h"

namespace fabric {
namespace text {

namespace {

// The digits as the classic locale writes them; a record prints dozens of
// numbers, and a string stream for each cost more than the rest of it.
template <class Ch, class Number>
std::basic_string<Ch> Digits(Number value, int base) {
  char digits[72];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value, base);
  return std::basic_string<Ch>(digits, end.ptr);
}

}  // namespace

template <class Ch, class Number>
std::basic_string<Ch> ntos(Number value) {
  return Digits<Ch>(value, 10);
}

// A stream writes a negative number in hexadecimal as its unsigned pattern.
template <class Ch, class Number>
std::basic_string<Ch> ntos_h(Number value) {
  return Digits<Ch>(static_cast<std::make_unsigned_t<Number>>(value), 16);
}

template <class Number, class Ch>
Number ston(const Ch* text, bool strict) {
  if (!text) FABRIC_THROW_ERROR(0, "ston(): conversion failed");
  std::basic_istringstream<Ch> in(text);
  in.imbue(std::locale::classic());
  Number value{};
  in >> std::dec >> value;
  if (in.fail()) FABRIC_THROW_ERROR(0, "ston(): conversion failed");
  if (strict) {
    Ch extra;
    if (in.get(extra)) FABRIC_THROW_ERROR(0, "ston(): conversion failed");
  }
  return value;
}

#define FABRIC_TEXT_NUMBER_CONV(Ch, Number)                        \
  template std::basic_string<Ch> ntos<Ch, Number>(Number);         \
  template std::basic_string<Ch> ntos_h<Ch, Number>(Number);

#define FABRIC_TEXT_NUMBER_CONV_ALL(Ch)                  \
  FABRIC_TEXT_NUMBER_CONV(Ch, short)                     \
  FABRIC_TEXT_NUMBER_CONV(Ch, unsigned short)            \
  FABRIC_TEXT_NUMBER_CONV(Ch, int)                       \
  FABRIC_TEXT_NUMBER_CONV(Ch, unsigned int)              \
  FABRIC_TEXT_NUMBER_CONV(Ch, long)                      \
  FABRIC_TEXT_NUMBER_CONV(Ch, unsigned long)             \
  FABRIC_TEXT_NUMBER_CONV(Ch, long long)                 \
  FABRIC_TEXT_NUMBER_CONV(Ch, unsigned long long)        \
  template int ston<int, Ch>(const Ch*, bool);           \
  template unsigned int ston<unsigned int, Ch>(const Ch*, bool); \
  template long ston<long, Ch>(const Ch*, bool);         \
  template unsigned long ston<unsigned long, Ch>(const Ch*, bool); \
  template long long ston<long long, Ch>(const Ch*, bool); \
  template unsigned long long ston<unsigned long long, Ch>(const Ch*, bool);

FABRIC_TEXT_NUMBER_CONV_ALL(char)
FABRIC_TEXT_NUMBER_CONV_ALL(wchar_t)

#undef FABRIC_TEXT_NUMBER_CONV_ALL
#undef FABRIC_TEXT_NUMBER_CONV

}  // namespace text
}  // namespace fabric
