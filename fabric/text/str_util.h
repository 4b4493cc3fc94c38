// Case-insensitive comparison and length of C strings. A null pointer counts
// as an empty string.
#pragma once

#include <cstddef>

namespace fabric {
namespace text {

// strcasecmp of the two texts (ASCII letters fold, in the current locale).
int str_icompare(const char* a, const char* b);

// Compares the first `a_length` characters of `a` with the first `b_length`
// of `b`, ignoring case; a negative length (-1) means "up to the NUL". Equal
// prefixes order the shorter text first. Returns <0, 0 or >0. Neither text
// needs a NUL when its length is given.
int str_nicompare(const char* a, std::ptrdiff_t a_length, const char* b, std::ptrdiff_t b_length);

// Units before the terminating 0: bytes, UTF-16 units or wide characters.
std::size_t str_length(const char* text);
std::size_t str_length(const unsigned char* text);
std::size_t str_length(const wchar_t* text);
std::size_t str_length(const unsigned short* text);

}  // namespace text
}  // namespace fabric
