#include "fabric/text/number_conv.h"

#include <charconv>
#include <locale>
#include <sstream>
#include <type_traits>

#include "fabric/error/error.h"

namespace fabric {
namespace text {

namespace detail {

// std::to_chars, not a string stream: a record prints dozens of numbers, and
// a stream for each cost more than the rest of it. The digits are those the
// classic locale writes.
template <class Ch, class Number>
std::basic_string<Ch> WriteDigits(char* first, char* last, Number value, int base) {
  const std::to_chars_result end = std::to_chars(first, last, value, base);
  if (end.ec != std::errc()) {
    FABRIC_THROW_ERROR(0, base == 16 ? "ntos_h(): conversion failed" : "ntos(): conversion failed");
  }
  return std::basic_string<Ch>(first, end.ptr);
}

}  // namespace detail

namespace {

// Room for the digits and sign of any integer up to 64 bits in any base.
constexpr std::size_t kDigitsRoom = 72;

}  // namespace

template <class Ch, class Number>
std::basic_string<Ch> ntos(Number value) {
  char digits[kDigitsRoom];
  return detail::WriteDigits<Ch>(digits, digits + sizeof digits, value, 10);
}

// A stream writes a negative number in hexadecimal as its unsigned pattern.
template <class Ch, class Number>
std::basic_string<Ch> ntos_h(Number value) {
  char digits[kDigitsRoom];
  return detail::WriteDigits<Ch>(digits, digits + sizeof digits,
                                 static_cast<std::make_unsigned_t<Number>>(value), 16);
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

#define FABRIC_TEXT_NUMBER_CONV(Ch, Number)                                              \
  template std::basic_string<Ch> ntos<Ch, Number>(Number);                               \
  template std::basic_string<Ch> ntos_h<Ch, Number>(Number);                             \
  template std::basic_string<Ch> detail::WriteDigits<Ch, Number>(char*, char*, Number, int);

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
