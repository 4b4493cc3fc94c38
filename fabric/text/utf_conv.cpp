// Encoding forms:
//   UTF-32: one unit per code point.
//   UTF-16: U+0000..U+FFFF (minus surrogates) in one unit; U+10000..U+10FFFF
//           as a high surrogate D800..DBFF then a low surrogate DC00..DFFF,
//           carrying 10 bits each of (code point - 0x10000).
//   UTF-8:  0xxxxxxx | 110xxxxx 10xxxxxx | 1110xxxx 10xxxxxx 10xxxxxx |
//           11110xxx 10xxxxxx 10xxxxxx 10xxxxxx; well-formed only in the
//           shortest form, without surrogates and up to U+10FFFF.
#include "fabric/text/utf_conv.h"

#include <algorithm>
#include <cstdint>

namespace fabric {
namespace text {

namespace {

using CodePoint = std::uint32_t;

constexpr CodePoint kHighSurrogateFirst = 0xD800;
constexpr CodePoint kHighSurrogateLast = 0xDBFF;
constexpr CodePoint kLowSurrogateFirst = 0xDC00;
constexpr CodePoint kLowSurrogateLast = 0xDFFF;
constexpr CodePoint kLastBmp = 0xFFFF;
constexpr CodePoint kFirstSupplementary = 0x10000;
constexpr CodePoint kMaxCodePoint = 0x10FFFF;
// Put in place of what UTF-16 cannot encode.
constexpr CodePoint kReplacementChar = 0xFFFD;

bool IsHighSurrogate(CodePoint c) { return c >= kHighSurrogateFirst && c <= kHighSurrogateLast; }
bool IsLowSurrogate(CodePoint c) { return c >= kLowSurrogateFirst && c <= kLowSurrogateLast; }
bool IsSurrogate(CodePoint c) { return c >= kHighSurrogateFirst && c <= kLowSurrogateLast; }

// The sequence length a lead byte announces; 1 for a byte that never leads
// (a continuation byte, F8..FF), which then fails the checks below.
std::ptrdiff_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  return 1;
}

bool InRange(unsigned char b, unsigned char low, unsigned char high) {
  return b >= low && b <= high;
}

// Whether the first `available` bytes (at most `length`, the length the lead
// announces) can be the start of a well-formed sequence. Checking what is
// there before asking for more keeps a sequence that can never become legal
// from passing as merely cut off.
bool IsLegalUtf8Prefix(const unsigned char* s, std::ptrdiff_t length, std::ptrdiff_t available) {
  const unsigned char lead = s[0];
  // The range of the second byte; E0 and F0 would allow overlong forms, ED
  // the surrogates, F4 values above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  switch (length) {
    case 1:
      return lead < 0x80;
    case 2:
      if (lead < 0xC2) return false;
      break;
    case 3:
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      break;
    case 4:
      if (lead > 0xF4) return false;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
      break;
    default:
      return false;
  }
  if (available > 1 && !InRange(s[1], low, high)) return false;
  for (std::ptrdiff_t i = 2; i < available; ++i)
    if (!InRange(s[i], 0x80, 0xBF)) return false;
  return true;
}

// Checks the sequence at `src`: sourceIllegal when it is ill-formed,
// sourceExhausted when it is a well-formed start cut off by `end`, and
// otherwise conversionOK with its length in `length`.
ConversionResult CheckUtf8(const unsigned char* src, const unsigned char* end,
                           std::ptrdiff_t& length) {
  length = Utf8SequenceLength(*src);
  const std::ptrdiff_t available = std::min(length, end - src);
  if (!IsLegalUtf8Prefix(src, length, available)) return sourceIllegal;
  if (available < length) return sourceExhausted;
  return conversionOK;
}

// Only for a sequence CheckUtf8 accepted.
CodePoint DecodeUtf8(const unsigned char* s, std::ptrdiff_t length) {
  switch (length) {
    case 1:
      return s[0];
    case 2:
      return (CodePoint(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
    case 3:
      return (CodePoint(s[0] & 0x0F) << 12) | (CodePoint(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    default:
      return (CodePoint(s[0] & 0x07) << 18) | (CodePoint(s[1] & 0x3F) << 12) |
             (CodePoint(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
  }
}

}  // namespace

ConversionResult ConvertUTF8toUTF32(const unsigned char** source_start,
                                    const unsigned char* source_end, wchar_t** target_start,
                                    wchar_t* target_end) {
  ConversionResult result = conversionOK;
  const unsigned char* src = *source_start;
  wchar_t* dst = *target_start;
  while (src < source_end) {
    std::ptrdiff_t length;
    result = CheckUtf8(src, source_end, length);
    if (result != conversionOK) break;
    if (dst >= target_end) {
      result = targetExhausted;
      break;
    }
    *dst++ = static_cast<wchar_t>(DecodeUtf8(src, length));
    src += length;
  }
  *source_start = src;
  *target_start = dst;
  return result;
}

std::wstring utf16to32(const unsigned short* text) {
  std::wstring out;
  if (!text) return out;
  for (const unsigned short* s = text; *s != 0; ++s) {
    CodePoint c = *s;
    if (IsHighSurrogate(c) && IsLowSurrogate(s[1])) {
      c = ((c - kHighSurrogateFirst) << 10) + (s[1] - kLowSurrogateFirst) + kFirstSupplementary;
      ++s;
    }
    out += static_cast<wchar_t>(c);
  }
  return out;
}

std::basic_string<unsigned short> utf32to16(const wchar_t* text) {
  std::basic_string<unsigned short> out;
  if (!text) return out;
  for (const wchar_t* s = text; *s != 0; ++s) {
    CodePoint c = static_cast<CodePoint>(*s);
    if (IsSurrogate(c) || c > kMaxCodePoint) c = kReplacementChar;
    if (c <= kLastBmp) {
      out += static_cast<unsigned short>(c);
    } else {
      c -= kFirstSupplementary;
      out += static_cast<unsigned short>(kHighSurrogateFirst + (c >> 10));
      out += static_cast<unsigned short>(kLowSurrogateFirst + (c & 0x3FF));
    }
  }
  return out;
}

}  // namespace text
}  // namespace fabric
