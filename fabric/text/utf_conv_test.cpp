#include "fabric/text/utf_conv.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/testing/hex.h"
#include "fabric/error/error.h"

namespace fabric {
namespace text {
namespace {

using U16String = std::basic_string<unsigned short>;

// Units as lower-case hex: two digits per byte, "xxxx " per UTF-16 unit,
// "xxxxxx " per UTF-32 unit.
std::string Hex(const std::string& bytes) { return CommonFiles::testing::ToHex(bytes); }
std::string Hex(const U16String& units) {
  std::string out;
  char buffer[8];
  for (unsigned short u : units) {
    std::snprintf(buffer, sizeof buffer, "%04x ", u);
    out += buffer;
  }
  return out;
}
std::string Hex(const std::wstring& units) {
  std::string out;
  char buffer[16];
  for (wchar_t u : units) {
    std::snprintf(buffer, sizeof buffer, "%06x ", static_cast<unsigned>(u));
    out += buffer;
  }
  return out;
}

std::wstring Wide(std::initializer_list<unsigned> code_points) {
  std::wstring out;
  for (unsigned c : code_points) out += static_cast<wchar_t>(c);
  return out;
}
U16String Units(std::initializer_list<unsigned short> units) { return U16String(units); }
std::basic_string<unsigned char> Bytes(const char* text) {
  return std::basic_string<unsigned char>(reinterpret_cast<const unsigned char*>(text));
}

TEST(UtfConvTest, WrappersEncodeEachForm) {
  // Boundaries of the UTF-8 lengths, a BMP character and a supplementary one.
  const std::wstring text = Wide({0x41, 0x7f, 0x80, 0x7ff, 0x800, 0xe9, 0xffff, 0x10000,
                                  0x1f600, 0x10ffff});
  const char* const utf8 =
      "41" "7f" "c280" "dfbf" "e0a080" "c3a9" "efbfbf" "f0908080" "f09f9880" "f48fbfbf";
  const char* const utf16 =
      "0041 007f 0080 07ff 0800 00e9 ffff d800 dc00 d83d de00 dbff dfff ";

  EXPECT_EQ(Hex(utf32to8p(text.c_str())), utf8);
  EXPECT_EQ(Hex(utf32to16(text)), utf16);
  EXPECT_EQ(Hex(utf32to16(text.c_str())), utf16);
  EXPECT_EQ(utf8to32p(Bytes(utf32to8p(text.c_str()).c_str()).c_str()), text);
  EXPECT_EQ(utf16to32(utf32to16(text)), text);
  EXPECT_EQ(utf16to32(utf32to16(text).c_str()), text);
}

TEST(UtfConvTest, WrappersOfEmptyInputAreEmpty) {
  const unsigned char no_bytes[] = {0};
  const unsigned short no_units[] = {0};
  EXPECT_EQ(utf32to8p(L""), "");
  EXPECT_EQ(utf8to32p(no_bytes), L"");
  EXPECT_EQ(utf16to32(no_units), L"");
  EXPECT_EQ(utf16to32(U16String()), L"");
  EXPECT_EQ(utf32to16(L""), U16String());
  EXPECT_EQ(utf32to16(std::wstring()), U16String());
  // They stop at the first NUL unit.
  EXPECT_EQ(utf32to16(std::wstring(L"a\0b", 3)), Units({0x61}));
}

TEST(UtfConvTest, WrappersReplaceOrPassThroughWithoutError) {
  // UTF-32 to UTF-16: a surrogate or a value beyond U+10FFFF becomes U+FFFD.
  EXPECT_EQ(Hex(utf32to16(Wide({0x61, 0xd800, 0x110000, 0xffffffff, 0x62}))),
            "0061 fffd fffd fffd 0062 ");
  // UTF-32 to UTF-8: a surrogate is encoded as it is.
  EXPECT_EQ(Hex(utf32to8p(Wide({0xd800}).c_str())), "eda080");
  // UTF-16 to UTF-32: unpaired surrogates pass through.
  EXPECT_EQ(Hex(utf16to32(Units({0xd800, 0x41, 0xdc00}))), "00d800 000041 00dc00 ");
}

TEST(UtfConvTest, WrappersRaiseOnIllFormedInput) {
  struct Case {
    const char* name;
    std::string utf8;
  };
  const Case cases[] = {
      {"cut off by the end", "ab\xc3"},
      {"overlong NUL", "\xc0\x80"},
      {"overlong 3-byte", "\xe0\x80\xaf"},
      {"surrogate", "\xed\xa0\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80"},
      {"stray continuation byte", "a\x80"},
      {"bad continuation byte", "\xc3\x41"},
      {"obsolete 5-byte form", "\xf8\x88\x80\x80\x80"},
      {"byte FF", "\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      utf8to32p(Bytes(c.utf8.c_str()).c_str());
      ADD_FAILURE() << "no exception";
    } catch (const Error& e) {
      ASSERT_NE(e.Context(), nullptr);
      EXPECT_EQ(e.Context()->ErrorSubsystem(), 0);
      EXPECT_EQ(e.Context()->ErrorCode(), 3u);
      EXPECT_EQ(e.Context()->Description(), "UTF conversion failed.");
    }
  }
  try {
    utf32to8p(Wide({0x41, 0x110000}).c_str());
    ADD_FAILURE() << "no exception";
  } catch (const Error& e) {
    EXPECT_EQ(e.Context()->ErrorCode(), 3u);
  }
}

// The range converters stop on the offending unit and say why.
TEST(UtfConvTest, RangeConvertersReportWhereAndWhy) {
  {  // A sequence cut off by the end of the range.
    const unsigned char src[] = {'a', 0xe2, 0x82};
    wchar_t dst[4] = {};
    const unsigned char* s = src;
    wchar_t* d = dst;
    EXPECT_EQ(ConvertUTF8toUTF32(&s, src + 3, &d, dst + 4, lenientConversion), sourceExhausted);
    EXPECT_EQ(s, src + 1);
    EXPECT_EQ(d, dst + 1);
  }
  {  // Only a start that can still become well-formed counts as cut off.
    struct Case {
      std::string bytes;
      ConversionResult result;
    };
    for (const Case& c : {Case{"\xf0\x9f\x98", sourceExhausted}, Case{"\xf0\x8f", sourceIllegal},
                          Case{"\xed\xa0", sourceIllegal}, Case{"\xe2\x41", sourceIllegal},
                          Case{"\xff", sourceIllegal}, Case{"\xc1", sourceIllegal}}) {
      SCOPED_TRACE(Hex(c.bytes));
      const auto* src = reinterpret_cast<const unsigned char*>(c.bytes.data());
      const unsigned char* s = src;
      wchar_t dst[4];
      wchar_t* d = dst;
      EXPECT_EQ(ConvertUTF8toUTF32(&s, src + c.bytes.size(), &d, dst + 4, strictConversion),
                c.result);
      EXPECT_EQ(s, src);
    }
  }
  {  // A pair does not fit into the last unit: nothing of it is written.
    const wchar_t src[] = {L'a', static_cast<wchar_t>(0x1f600)};
    unsigned short dst[2] = {};
    const wchar_t* s = src;
    unsigned short* d = dst;
    EXPECT_EQ(ConvertUTF32toUTF16(&s, src + 2, &d, dst + 2, lenientConversion), targetExhausted);
    EXPECT_EQ(s, src + 1);
    EXPECT_EQ(d, dst + 1);
  }
  {  // Strict refuses a surrogate and stays on it.
    const wchar_t src[] = {L'a', static_cast<wchar_t>(0xdfff)};
    unsigned short dst[4] = {};
    const wchar_t* s = src;
    unsigned short* d = dst;
    EXPECT_EQ(ConvertUTF32toUTF16(&s, src + 2, &d, dst + 4, strictConversion), sourceIllegal);
    EXPECT_EQ(s, src + 1);
  }
  {  // A high surrogate that ends the range may still get its pair.
    const unsigned short src[] = {0x41, 0xd83d};
    wchar_t dst[4] = {};
    const unsigned short* s = src;
    wchar_t* d = dst;
    EXPECT_EQ(ConvertUTF16toUTF32(&s, src + 2, &d, dst + 4, lenientConversion), sourceExhausted);
    EXPECT_EQ(s, src + 1);
  }
  {  // Strict UTF-16 to UTF-8 refuses a lone low surrogate; lenient encodes it.
    const unsigned short src[] = {0xdc00, 0xd83d, 0xde00};
    unsigned char dst[8] = {};
    const unsigned short* s = src;
    unsigned char* d = dst;
    EXPECT_EQ(ConvertUTF16toUTF8(&s, src + 3, &d, dst + 8, strictConversion), sourceIllegal);
    EXPECT_EQ(s, src);
    EXPECT_EQ(ConvertUTF16toUTF8(&s, src + 3, &d, dst + 8, lenientConversion), conversionOK);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(dst), d - dst)), "edb080" "f09f9880");
  }
  {  // A value beyond U+10FFFF is replaced and reported, and the rest converted.
    const wchar_t src[] = {static_cast<wchar_t>(0x110000), L'A'};
    unsigned char dst[8] = {};
    const wchar_t* s = src;
    unsigned char* d = dst;
    EXPECT_EQ(ConvertUTF32toUTF8(&s, src + 2, &d, dst + 8, lenientConversion), sourceIllegal);
    EXPECT_EQ(s, src + 2);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(dst), d - dst)), "efbfbd" "41");
  }
  {  // UTF-8 to UTF-16 writes a supplementary character as a pair.
    const unsigned char src[] = {0xf0, 0x9f, 0x98, 0x80, 'x'};
    unsigned short dst[4] = {};
    const unsigned char* s = src;
    unsigned short* d = dst;
    EXPECT_EQ(ConvertUTF8toUTF16(&s, src + 5, &d, dst + 4, strictConversion), conversionOK);
    EXPECT_EQ(Hex(U16String(dst, d)), "d83d de00 0078 ");
    // No room for the pair.
    s = src;
    d = dst;
    EXPECT_EQ(ConvertUTF8toUTF16(&s, src + 5, &d, dst + 1, strictConversion), targetExhausted);
    EXPECT_EQ(s, src);
  }
}

// Every scalar value survives UTF-32 -> UTF-8 -> UTF-16 -> UTF-32 in one pass.
TEST(UtfConvTest, EveryScalarValueRoundTrips) {
  std::vector<wchar_t> all;
  for (unsigned c = 1; c <= kMaxCodePoint; ++c)
    if (c < 0xd800 || c > 0xdfff) all.push_back(static_cast<wchar_t>(c));

  std::vector<unsigned char> utf8(all.size() * 4);
  const wchar_t* s32 = all.data();
  unsigned char* d8 = utf8.data();
  ASSERT_EQ(ConvertUTF32toUTF8(&s32, all.data() + all.size(), &d8, utf8.data() + utf8.size(),
                               strictConversion),
            conversionOK);

  std::vector<unsigned short> utf16(all.size() * 2);
  const unsigned char* s8 = utf8.data();
  unsigned short* d16 = utf16.data();
  ASSERT_EQ(ConvertUTF8toUTF16(&s8, d8, &d16, utf16.data() + utf16.size(), strictConversion),
            conversionOK);

  std::vector<wchar_t> back(all.size());
  const unsigned short* s16 = utf16.data();
  wchar_t* d32 = back.data();
  ASSERT_EQ(ConvertUTF16toUTF32(&s16, d16, &d32, back.data() + back.size(), strictConversion),
            conversionOK);
  EXPECT_EQ(d32, back.data() + back.size());
  EXPECT_TRUE(back == all);
}

TEST(UtfConvTest, LegalSequences) {
  struct Case {
    const char* bytes;
    std::size_t length;
    bool legal;
  };
  const Case cases[] = {
      {"A", 1, true},
      {"\xc2\x80", 2, true},
      {"\xc1\xbf", 2, false},  // overlong
      {"\xe0\xa0\x80", 3, true},
      {"\xe0\x9f\xbf", 3, false},  // overlong
      {"\xed\x9f\xbf", 3, true},   // U+D7FF
      {"\xed\xa0\x80", 3, false},  // U+D800
      {"\xf0\x90\x80\x80", 4, true},
      {"\xf0\x8f\xbf\xbf", 4, false},  // overlong
      {"\xf4\x8f\xbf\xbf", 4, true},   // U+10FFFF
      {"\xf4\x90\x80\x80", 4, false},  // beyond
      {"\xf5\x80\x80\x80", 4, false},
      {"\xe2\x82", 2, false},  // cut off
      {"\x80", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    const auto* p = reinterpret_cast<const unsigned char*>(c.bytes);
    EXPECT_EQ(isLegalUTF8Sequence(p, p + c.length), c.legal);
  }
}

}  // namespace
}  // namespace text
}  // namespace fabric
