// Numbers to text and back, independent of the locale (the streams use the
// classic locale: no grouping, '.' as decimal point).
#pragma once

#include <string>

namespace fabric {
namespace text {

// Decimal text of `value`, as the classic locale writes it. Throws
// fabric::Error (code 0) "ntos(): conversion failed" when the conversion
// fails. Instantiated for char and wchar_t with the integer types from short
// to unsigned long long.
template <class Ch, class Number>
std::basic_string<Ch> ntos(Number value);

// Lower-case hexadecimal text of `value`, no prefix, no leading zeros; a
// negative number as its unsigned bit pattern, as a stream writes it. Throws
// fabric::Error (code 0) "ntos_h(): conversion failed" when the conversion
// fails.
template <class Ch, class Number>
std::basic_string<Ch> ntos_h(Number value);

// Reads a decimal number from `text` (leading white space skipped, sign
// accepted). Throws fabric::Error "ston(): conversion failed" when there is no
// number or it does not fit `Number`, and, when `strict`, when anything
// (white space included) follows it. Instantiated for char and wchar_t with
// int, unsigned int, long, unsigned long, long long and unsigned long long.
template <class Number, class Ch>
Number ston(const Ch* text, bool strict);

namespace detail {

// What ntos (base 10) and ntos_h (base 16, `value` already unsigned) do with
// the room [first, last): the digits written there, or, when they do not
// fit, the conversion failure of the function whose base it is. The two give
// it room for any integer; the room is a parameter so that the failure can
// be seen. Instantiated as ntos and ntos_h are.
template <class Ch, class Number>
std::basic_string<Ch> WriteDigits(char* first, char* last, Number value, int base);

}  // namespace detail

}  // namespace text
}  // namespace fabric
