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

#include "fabric/error/error.h"
#include "fabric/text/str_util.h"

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

// `c` is at most kMaxCodePoint.
std::ptrdiff_t Utf8Length(CodePoint c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  return 4;
}

unsigned char* EncodeUtf8(CodePoint c, unsigned char* out) {
  switch (Utf8Length(c)) {
    case 1:
      *out++ = static_cast<unsigned char>(c);
      break;
    case 2:
      *out++ = static_cast<unsigned char>(0xC0 | (c >> 6));
      *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
      break;
    case 3:
      *out++ = static_cast<unsigned char>(0xE0 | (c >> 12));
      *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
      break;
    default:
      *out++ = static_cast<unsigned char>(0xF0 | (c >> 18));
      *out++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
      *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
      break;
  }
  return out;
}

// Readers: one code point `c` from the source at `s` (s < end), taking
// `units` source units, or the reason there is none.

ConversionResult ReadUtf8(const unsigned char* s, const unsigned char* end, ConversionFlags,
                          CodePoint& c, std::ptrdiff_t& units) {
  const ConversionResult result = CheckUtf8(s, end, units);
  if (result == conversionOK) c = DecodeUtf8(s, units);
  return result;
}

ConversionResult ReadUtf16(const unsigned short* s, const unsigned short* end,
                           ConversionFlags flags, CodePoint& c, std::ptrdiff_t& units) {
  c = s[0];
  units = 1;
  if (IsHighSurrogate(c)) {
    if (s + 1 >= end) return sourceExhausted;
    const CodePoint low = s[1];
    if (IsLowSurrogate(low)) {
      c = ((c - kHighSurrogateFirst) << 10) + (low - kLowSurrogateFirst) + kFirstSupplementary;
      units = 2;
    } else if (flags == strictConversion) {
      return sourceIllegal;
    }
  } else if (IsLowSurrogate(c) && flags == strictConversion) {
    return sourceIllegal;
  }
  return conversionOK;
}

// Any value, a surrogate only when lenient; what lies beyond U+10FFFF is the
// writer's to deal with.
ConversionResult ReadUtf32(const wchar_t* s, const wchar_t*, ConversionFlags flags, CodePoint& c,
                           std::ptrdiff_t& units) {
  c = static_cast<CodePoint>(*s);
  units = 1;
  return IsSurrogate(c) && flags == strictConversion ? sourceIllegal : conversionOK;
}

// Writers: what became of a code point.
enum class Written {
  kDone,
  kNoRoom,    // nothing written; the conversion stops before the code point
  kReported,  // beyond U+10FFFF: replaced or dropped, and the conversion goes
              // on to end with sourceIllegal
};

Written WriteUtf32(CodePoint c, wchar_t*& dst, wchar_t* end, ConversionFlags) {
  if (dst >= end) return Written::kNoRoom;
  *dst++ = static_cast<wchar_t>(c);
  return Written::kDone;
}

// Lenient: U+FFFD for what UTF-16 cannot hold. Strict: a value beyond
// U+10FFFF is dropped (a strict reader has refused surrogates already).
Written WriteUtf16(CodePoint c, unsigned short*& dst, unsigned short* end,
                   ConversionFlags flags) {
  if (c > kMaxCodePoint && flags == strictConversion) return Written::kReported;
  if (c > kMaxCodePoint || IsSurrogate(c)) c = kReplacementChar;
  if (c <= kLastBmp) {
    if (dst >= end) return Written::kNoRoom;
    *dst++ = static_cast<unsigned short>(c);
    return Written::kDone;
  }
  if (end - dst < 2) return Written::kNoRoom;
  c -= kFirstSupplementary;
  *dst++ = static_cast<unsigned short>(kHighSurrogateFirst + (c >> 10));
  *dst++ = static_cast<unsigned short>(kLowSurrogateFirst + (c & 0x3FF));
  return Written::kDone;
}

// A surrogate that got this far is encoded as it is; a value beyond U+10FFFF
// becomes U+FFFD and is reported in either mode.
Written WriteUtf8(CodePoint c, unsigned char*& dst, unsigned char* end, ConversionFlags) {
  const bool beyond = c > kMaxCodePoint;
  if (beyond) c = kReplacementChar;
  if (end - dst < Utf8Length(c)) return Written::kNoRoom;
  dst = EncodeUtf8(c, dst);
  return beyond ? Written::kReported : Written::kDone;
}

// The one loop of the six converters: read a code point, write it, move both
// cursors; stop at the first unreadable source or full target, with the
// source cursor on what caused it.
template <class Source, class Target, class Read, class Write>
ConversionResult Convert(const Source** source_start, const Source* source_end,
                         Target** target_start, Target* target_end, ConversionFlags flags,
                         Read read, Write write) {
  ConversionResult result = conversionOK;
  const Source* src = *source_start;
  Target* dst = *target_start;
  while (src < source_end) {
    CodePoint c = 0;
    std::ptrdiff_t units = 0;
    const ConversionResult read_result = read(src, source_end, flags, c, units);
    if (read_result != conversionOK) {
      result = read_result;
      break;
    }
    const Written written = write(c, dst, target_end, flags);
    if (written == Written::kNoRoom) {
      result = targetExhausted;
      break;
    }
    if (written == Written::kReported) result = sourceIllegal;
    src += units;
  }
  *source_start = src;
  *target_start = dst;
  return result;
}

}  // namespace

ConversionResult ConvertUTF32toUTF16(const wchar_t** source_start, const wchar_t* source_end,
                                     unsigned short** target_start, unsigned short* target_end,
                                     ConversionFlags flags) {
  return Convert(source_start, source_end, target_start, target_end, flags, ReadUtf32,
                 WriteUtf16);
}

ConversionResult ConvertUTF16toUTF32(const unsigned short** source_start,
                                     const unsigned short* source_end, wchar_t** target_start,
                                     wchar_t* target_end, ConversionFlags flags) {
  return Convert(source_start, source_end, target_start, target_end, flags, ReadUtf16,
                 WriteUtf32);
}

ConversionResult ConvertUTF16toUTF8(const unsigned short** source_start,
                                    const unsigned short* source_end,
                                    unsigned char** target_start, unsigned char* target_end,
                                    ConversionFlags flags) {
  return Convert(source_start, source_end, target_start, target_end, flags, ReadUtf16,
                 WriteUtf8);
}

ConversionResult ConvertUTF32toUTF8(const wchar_t** source_start, const wchar_t* source_end,
                                    unsigned char** target_start, unsigned char* target_end,
                                    ConversionFlags flags) {
  return Convert(source_start, source_end, target_start, target_end, flags, ReadUtf32,
                 WriteUtf8);
}

ConversionResult ConvertUTF8toUTF16(const unsigned char** source_start,
                                    const unsigned char* source_end,
                                    unsigned short** target_start, unsigned short* target_end,
                                    ConversionFlags flags) {
  return Convert(source_start, source_end, target_start, target_end, flags, ReadUtf8,
                 WriteUtf16);
}

ConversionResult ConvertUTF8toUTF32(const unsigned char** source_start,
                                    const unsigned char* source_end, wchar_t** target_start,
                                    wchar_t* target_end, ConversionFlags flags) {
  return Convert(source_start, source_end, target_start, target_end, flags, ReadUtf8,
                 WriteUtf32);
}

bool isLegalUTF8Sequence(const unsigned char* source, const unsigned char* source_end) {
  if (!source || source >= source_end) return false;
  std::ptrdiff_t length;
  return CheckUtf8(source, source_end, length) == conversionOK;
}

namespace {

// Converts `text` up to and including its terminating 0, leniently, into a
// zero-filled buffer big enough for any input (4 / sizeof(Target) units per
// source unit, at least one, plus the terminator) and returns the buffer up
// to that 0. Any result but conversionOK throws fabric::Error (subsystem 0,
// the result as the code). A null pointer gives an empty result.
template <class Target, class Source, class Converter>
std::basic_string<Target> ConvertWhole(const Source* text, Converter convert) {
  std::basic_string<Target> out;
  if (!text) return out;
  constexpr std::size_t kUnitsPerSource = sizeof(Target) >= 4 ? 1 : 4 / sizeof(Target);
  const std::size_t n = str_length(text);
  out.assign(kUnitsPerSource * n + 1, Target(0));
  const Source* src = text;
  Target* dst = out.data();
  const ConversionResult result =
      convert(&src, text + n + 1, &dst, out.data() + out.size(), lenientConversion);
  if (result != conversionOK) FABRIC_THROW_ERROR(result, "UTF conversion failed.");
  // Nothing but the terminator converts into a 0, and it came last.
  out.resize(static_cast<std::size_t>(dst - out.data()) - 1);
  return out;
}

}  // namespace

std::string utf32to8p(const wchar_t* text) {
  const std::basic_string<unsigned char> bytes =
      ConvertWhole<unsigned char>(text, ConvertUTF32toUTF8);
  return std::string(bytes.begin(), bytes.end());
}

std::wstring utf8to32p(const unsigned char* text) {
  return ConvertWhole<wchar_t>(text, ConvertUTF8toUTF32);
}

std::wstring utf16to32(const unsigned short* text) {
  return ConvertWhole<wchar_t>(text, ConvertUTF16toUTF32);
}

std::wstring utf16to32(const std::basic_string<unsigned short>& text) {
  return utf16to32(text.c_str());
}

std::basic_string<unsigned short> utf32to16(const wchar_t* text) {
  return ConvertWhole<unsigned short>(text, ConvertUTF32toUTF16);
}

std::basic_string<unsigned short> utf32to16(const std::wstring& text) {
  return utf32to16(text.c_str());
}

}  // namespace text
}  // namespace fabric
