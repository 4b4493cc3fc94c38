// Conversion between the Unicode encoding forms that SQLite's text takes,
// independent of the locale: UTF-8 in bytes (unsigned char), UTF-16 in 16-bit
// units (unsigned short) and UTF-32 in the 4-byte wchar_t.
#pragma once

#include <string>

namespace fabric {
namespace text {

enum ConversionResult {
  conversionOK = 0,     // the whole source was converted
  sourceExhausted = 1,  // a sequence is cut off by the end of the source
  targetExhausted = 2,  // no room in the target for the next character
  sourceIllegal = 3,    // ill-formed source
};

// Takes a pointer to the source cursor, the source end, a pointer to the
// target cursor and the target end; advances both cursors over what it
// converted and stops at the first problem, with the source cursor on the
// byte that caused it. Ill-formed UTF-8 (an overlong form, a surrogate, a
// value above U+10FFFF, a stray or missing continuation byte) stops with
// sourceIllegal; sourceExhausted is kept for a well-formed start of a
// sequence cut off by the end.
ConversionResult ConvertUTF8toUTF32(const unsigned char** source_start,
                                    const unsigned char* source_end, wchar_t** target_start,
                                    wchar_t* target_end);

// Whole-string conversions up to the terminating 0; they never fail. A null
// pointer gives an empty result.
// A pair of surrogates becomes its code point; an unpaired surrogate passes
// through unchanged.
std::wstring utf16to32(const unsigned short* text);
// A surrogate value or a value above U+10FFFF becomes U+FFFD.
std::basic_string<unsigned short> utf32to16(const wchar_t* text);

}  // namespace text
}  // namespace fabric
