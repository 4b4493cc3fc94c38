#include "fabric/text/utf_conv.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/testing/hex.h"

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

// Converts all of `bytes` into a target of `room` units.
struct Utf8Run {
  ConversionResult result;
  std::size_t consumed;  // bytes before the source cursor
  std::wstring text;     // what was written
};
Utf8Run FromUtf8(const std::string& bytes, std::size_t room = 16) {
  const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* s = src;
  std::vector<wchar_t> dst(room);
  wchar_t* d = dst.data();
  const ConversionResult result =
      ConvertUTF8toUTF32(&s, src + bytes.size(), &d, dst.data() + dst.size());
  return {result, static_cast<std::size_t>(s - src), std::wstring(dst.data(), d)};
}

TEST(UtfConvTest, WrappersEncodeEachForm) {
  // A BMP character and supplementary ones at the ends of the range.
  const std::wstring text = Wide({0x41, 0x7f, 0x80, 0x7ff, 0x800, 0xe9, 0xffff, 0x10000,
                                  0x1f600, 0x10ffff});
  const char* const utf16 =
      "0041 007f 0080 07ff 0800 00e9 ffff d800 dc00 d83d de00 dbff dfff ";

  EXPECT_EQ(Hex(utf32to16(text.c_str())), utf16);
  EXPECT_EQ(utf16to32(utf32to16(text.c_str()).c_str()), text);
}

TEST(UtfConvTest, WrappersOfEmptyInputAreEmpty) {
  const unsigned short no_units[] = {0};
  EXPECT_EQ(utf16to32(no_units), L"");
  EXPECT_EQ(utf16to32(nullptr), L"");
  EXPECT_EQ(utf32to16(L""), U16String());
  EXPECT_EQ(utf32to16(nullptr), U16String());
  // They stop at the first NUL unit.
  EXPECT_EQ(utf32to16(std::wstring(L"a\0b", 3).c_str()), Units({0x61}));
}

TEST(UtfConvTest, WrappersReplaceOrPassThroughWithoutError) {
  // UTF-32 to UTF-16: a surrogate or a value beyond U+10FFFF becomes U+FFFD.
  EXPECT_EQ(Hex(utf32to16(Wide({0x61, 0xd800, 0x110000, 0xffffffff, 0x62}).c_str())),
            "0061 fffd fffd fffd 0062 ");
  // UTF-16 to UTF-32: unpaired surrogates pass through, a high surrogate
  // just before the end included.
  EXPECT_EQ(Hex(utf16to32(Units({0xd800, 0x41, 0xdc00, 0xdbff}).c_str())),
            "00d800 000041 00dc00 00dbff ");
}

// Every scalar value survives UTF-32 -> UTF-16 -> UTF-32.
TEST(UtfConvTest, EveryScalarValueRoundTrips) {
  std::wstring all;
  for (unsigned c = 1; c <= 0x10ffff; ++c)
    if (c < 0xd800 || c > 0xdfff) all += static_cast<wchar_t>(c);
  EXPECT_TRUE(utf16to32(utf32to16(all.c_str()).c_str()) == all);
}

TEST(UtfConvTest, Utf8DecodesEveryLength) {
  const Utf8Run run = FromUtf8(
      "\x41\x7f" "\xc2\x80" "\xdf\xbf" "\xe0\xa0\x80" "\xc3\xa9" "\xed\x9f\xbf" "\xef\xbf\xbf"
      "\xf0\x90\x80\x80" "\xf0\x9f\x98\x80" "\xf4\x8f\xbf\xbf");
  EXPECT_EQ(run.result, conversionOK);
  EXPECT_EQ(Hex(run.text),
            "000041 00007f 000080 0007ff 000800 0000e9 00d7ff 00ffff "
            "010000 01f600 10ffff ");
}

// The converter stops on the offending sequence and says why.
TEST(UtfConvTest, Utf8StopsWhereAndWhy) {
  struct Case {
    const char* name;
    std::string bytes;
    ConversionResult result;
    std::size_t consumed;
  };
  const Case cases[] = {
      {"cut off by the end", "ab\xe2\x82", sourceExhausted, 2},
      {"cut off 4-byte start", "\xf0\x9f\x98", sourceExhausted, 0},
      // Only a start that can still become well-formed counts as cut off.
      {"overlong start cut off", "\xf0\x8f", sourceIllegal, 0},
      {"surrogate start cut off", "\xed\xa0", sourceIllegal, 0},
      {"bad continuation cut off", "\xe2\x41", sourceIllegal, 0},
      {"overlong NUL", "a\xc0\x80", sourceIllegal, 1},
      {"overlong 2-byte", "\xc1\xbf", sourceIllegal, 0},
      {"overlong 3-byte", "\xe0\x9f\xbf", sourceIllegal, 0},
      {"overlong 4-byte", "\xf0\x8f\xbf\xbf", sourceIllegal, 0},
      {"surrogate", "\xed\xa0\x80", sourceIllegal, 0},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", sourceIllegal, 0},
      {"lead beyond F4", "\xf5\x80\x80\x80", sourceIllegal, 0},
      {"stray continuation byte", "a\x80", sourceIllegal, 1},
      {"bad continuation byte", "\xc3\x41", sourceIllegal, 0},
      {"obsolete 5-byte form", "\xf8\x88\x80\x80\x80", sourceIllegal, 0},
      {"byte FF", "\xff", sourceIllegal, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Utf8Run run = FromUtf8(c.bytes);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.consumed, c.consumed);
    EXPECT_EQ(run.text.size(), c.consumed);  // one character a byte before the fault
  }
}

TEST(UtfConvTest, Utf8StopsWhenTheTargetIsFull) {
  const Utf8Run run = FromUtf8("a\xc3\xa9z", 2);
  EXPECT_EQ(run.result, targetExhausted);
  EXPECT_EQ(run.consumed, 3u);
  EXPECT_EQ(run.text, Wide({0x61, 0xe9}));
}

}  // namespace
}  // namespace text
}  // namespace fabric
