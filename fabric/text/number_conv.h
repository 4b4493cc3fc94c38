// Numbers to text and back, independent of the locale (the streams use the
// classic locale: no grouping, '.' as decimal point).
#pragma once

#include <string>

namespace fabric {
namespace text {

// Decimal text of `value`, as the classic locale writes it. Instantiated for
// char and wchar_t with the integer types from short to unsigned long long.
template <class Ch, class Number>
std::basic_string<Ch> ntos(Number value);

// Lower-case hexadecimal text of `value`, no prefix, no leading zeros; a
// negative number as its unsigned bit pattern, as a stream writes it.
template <class Ch, class Number>
std::basic_string<Ch> ntos_h(Number value);

// Reads a decimal number from `text` (leading white space skipped, sign
// accepted). Throws fabric::Error "ston(): conversion failed" when there is no
// number or it does not fit `Number`, and, when `strict`, when anything
// (white space included) follows it. Instantiated for char and wchar_t with
// int, unsigned int, long, unsigned long, long long and unsigned long long.
template <class Number, class Ch>
Number ston(const Ch* text, bool strict);

}  // namespace text
}  // namespace fabric
