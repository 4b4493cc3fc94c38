// Conversion between the Unicode encoding forms, independent of the locale:
// UTF-8 in bytes (unsigned char), UTF-16 in 16-bit units (unsigned short) and
// UTF-32 in the 4-byte wchar_t.
//
// The six range converters have the shape and results of the Unicode
// consortium's reference routines (ConvertUTF). Each takes a pointer to the
// source cursor, the source end, a pointer to the target cursor and the
// target end; it advances both cursors over what it converted and stops at
// the first problem, with the source cursor on the unit that caused it. The
// one exception is a UTF-32 value beyond U+10FFFF, which is reported but does
// not stop the conversion.
#pragma once

#include <string>

namespace fabric {
namespace text {

enum ConversionFlags {
  strictConversion = 0,
  lenientConversion = 1,
};

enum ConversionResult {
  conversionOK = 0,     // the whole source was converted
  sourceExhausted = 1,  // a sequence is cut off by the end of the source
  targetExhausted = 2,  // no room in the target for the next character
  sourceIllegal = 3,    // ill-formed source (or, strict, an unencodable value)
};

// U+FFFD, put in place of what lenient conversion cannot encode.
inline constexpr unsigned int kReplacementChar = 0xFFFD;
inline constexpr unsigned int kMaxCodePoint = 0x10FFFF;

// A surrogate value: strict stops on it with sourceIllegal, lenient writes
// U+FFFD. A value above U+10FFFF: strict drops it, lenient writes U+FFFD;
// both go on with the rest, strict then ending with sourceIllegal.
ConversionResult ConvertUTF32toUTF16(const wchar_t** source_start, const wchar_t* source_end,
                                     unsigned short** target_start, unsigned short* target_end,
                                     ConversionFlags flags);
// A high surrogate at the very end is sourceExhausted. An unpaired surrogate:
// strict stops with sourceIllegal, lenient passes it through unchanged.
ConversionResult ConvertUTF16toUTF32(const unsigned short** source_start,
                                     const unsigned short* source_end, wchar_t** target_start,
                                     wchar_t* target_end, ConversionFlags flags);
// Surrogates as in ConvertUTF16toUTF32; a lenient unpaired surrogate is
// encoded as its own three bytes.
ConversionResult ConvertUTF16toUTF8(const unsigned short** source_start,
                                    const unsigned short* source_end,
                                    unsigned char** target_start, unsigned char* target_end,
                                    ConversionFlags flags);
// Ill-formed UTF-8 stops with sourceIllegal in either mode; sourceExhausted
// is kept for a well-formed start of a sequence cut off by the end (a start
// that can never become well-formed is sourceIllegal at once, so that the
// whole-string wrappers, whose range ends with the terminating 0, always
// report ill-formed input as sourceIllegal).
ConversionResult ConvertUTF8toUTF16(const unsigned char** source_start,
                                    const unsigned char* source_end,
                                    unsigned short** target_start, unsigned short* target_end,
                                    ConversionFlags flags);
// Surrogates: strict stops with sourceIllegal, lenient encodes them. A value
// above U+10FFFF becomes U+FFFD and the result is sourceIllegal, but the
// conversion goes on.
ConversionResult ConvertUTF32toUTF8(const wchar_t** source_start, const wchar_t* source_end,
                                    unsigned char** target_start, unsigned char* target_end,
                                    ConversionFlags flags);
// As ConvertUTF8toUTF16.
ConversionResult ConvertUTF8toUTF32(const unsigned char** source_start,
                                    const unsigned char* source_end, wchar_t** target_start,
                                    wchar_t* target_end, ConversionFlags flags);

// Whether a whole well-formed sequence (shortest form, no surrogate, at most
// U+10FFFF) starts at `source` and ends before `source_end`.
bool isLegalUTF8Sequence(const unsigned char* source, const unsigned char* source_end);

// Whole-string conversions up to the terminating 0, always lenient. A result
// other than conversionOK throws fabric::Error (subsystem 0, the result as
// the code, "UTF conversion failed."): ill-formed UTF-8, or a UTF-32 value
// above U+10FFFF on the way to UTF-8. A null pointer gives an empty result.
std::string utf32to8p(const wchar_t* text);
std::wstring utf8to32p(const unsigned char* text);
std::wstring utf16to32(const unsigned short* text);
std::wstring utf16to32(const std::basic_string<unsigned short>& text);
std::basic_string<unsigned short> utf32to16(const wchar_t* text);
std::basic_string<unsigned short> utf32to16(const std::wstring& text);

}  // namespace text
}  // namespace fabric
