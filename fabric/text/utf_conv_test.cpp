/*
 * Checks the converters on two levels: the whole-string wrappers, which take 0-terminated text and
 * throw on failure, and the range converters, which return a result code and move two cursors.
 * Expected output is mostly spelled in hex, so the Hex overloads turn what a conversion produced
 * into text that a failed comparison can print. FromUtf8 and RunRange each wrap one
 * range-converter call: they own the target buffer and hand back the result, the source units
 * consumed and what was written, which the case tables then compare. Tests that need raw cursors,
 * or that feed one conversion into the next, set the cursors up themselves. No state is shared
 * between tests.
 */
#include "fabric/text/utf_conv.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <type_traits>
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
// Each unit is followed by a space, the last one included, so expected strings must end in a space
// too: the single unit 0x41 gives "0041 ".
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
  // The width in %06x is a minimum, not a limit: a unit holding 0xffffffff prints eight digits,
  // which with the space and the terminator needs ten characters.
  char buffer[16];
  for (wchar_t u : units) {
    std::snprintf(buffer, sizeof buffer, "%06x ", static_cast<unsigned>(u));
    out += buffer;
  }
  return out;
}

std::wstring Wide(std::initializer_list<unsigned> code_points) {
  std::wstring out;
  // 0xffffffff becomes a negative value where wchar_t is signed; ReadUtf32 casts it back to
  // unsigned, so it counts as beyond U+10FFFF.
  for (unsigned c : code_points) out += static_cast<wchar_t>(c);
  return out;
}
U16String Units(std::initializer_list<unsigned short> units) { return U16String(units); }
// The length is found by looking for the terminating 0, so a zero byte inside the text would end
// it early.
std::basic_string<unsigned char> Bytes(const char* text) {
  return std::basic_string<unsigned char>(reinterpret_cast<const unsigned char*>(text));
}

// Converts all of `bytes` into a target of `room` units.
struct Utf8Run {
  ConversionResult result;
  std::size_t consumed;  // bytes before the source cursor
  std::wstring text;     // what was written
};
// The source range is exactly the bytes of the string, without its terminator. That is what lets a
// sequence cut off by the end show up as sourceExhausted; a 0 after it would make it
// sourceIllegal.
Utf8Run FromUtf8(const std::string& bytes, std::size_t room = 16,
                 ConversionFlags flags = strictConversion) {
  const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* s = src;
  std::vector<wchar_t> dst(room);
  wchar_t* d = dst.data();
  const ConversionResult result =
      ConvertUTF8toUTF32(&s, src + bytes.size(), &d, dst.data() + dst.size(), flags);
  // The call has moved both cursors, so their distance from the start is the amount read and
  // written. Only the part before the target cursor is copied; the rest of the buffer is still its
  // initial zeros.
  return {result, static_cast<std::size_t>(s - src), std::wstring(dst.data(), d)};
}

// One call of a range converter over all of `source` into a target of
// `room` units: what it returns, the source units before its source cursor
// and, in hex, what it wrote.
struct RangeRun {
  ConversionResult result;
  std::size_t consumed;
  std::string written;
};
// These overloads choose the Hex form by unit type; bytes go through std::string, which Hex
// accepts. They have to be declared before RunRange: their arguments are pointers to built-in
// types, so argument-dependent lookup would not find a later declaration from inside the template.
std::string Written(const unsigned char* begin, const unsigned char* end) {
  return Hex(std::string(begin, end));
}
std::string Written(const unsigned short* begin, const unsigned short* end) {
  return Hex(U16String(begin, end));
}
std::string Written(const wchar_t* begin, const wchar_t* end) { return Hex(std::wstring(begin, end)); }
// From and To are deduced from the converter's signature alone. std::type_identity_t keeps
// `source` out of the deduction, so an argument that merely converts to the string type is
// accepted as well.
template <class From, class To>
RangeRun RunRange(ConversionResult (*convert)(const From**, const From*, To**, To*, ConversionFlags),
                  const std::type_identity_t<std::basic_string<From>>& source, std::size_t room,
                  ConversionFlags flags) {
  const From* s = source.data();
  std::vector<To> target(room);
  To* d = target.data();
  const ConversionResult result =
      convert(&s, source.data() + source.size(), &d, target.data() + target.size(), flags);
  // The result holds copies only, because `target`, and often `source` as a temporary, is gone by
  // the time a test looks at it.
  return {result, static_cast<std::size_t>(s - source.data()), Written(target.data(), d)};
}

TEST(UtfConvTest, WrappersEncodeEachForm) {
  // Boundaries of the UTF-8 lengths, a BMP character and supplementary ones
  // at the ends of the range.
  const std::wstring text = Wide({0x41, 0x7f, 0x80, 0x7ff, 0x800, 0xe9, 0xffff, 0x10000,
                                  0x1f600, 0x10ffff});
  // Adjacent literals join into one string; the gaps only mark where each character begins.
  // U+07FF, for example, is the last two-byte value: 0xC0 | 0x1F gives df and 0x80 | 0x3F gives
  // bf.
  const char* const utf8 =
      "41" "7f" "c280" "dfbf" "e0a080" "c3a9" "efbfbf" "f0908080" "f09f9880" "f48fbfbf";
  // Supplementary characters are split after subtracting 0x10000: 0x1f600 leaves 0xf600, whose
  // upper ten bits 0x3d give d83d and whose lower ten bits 0x200 give de00.
  const char* const utf16 =
      "0041 007f 0080 07ff 0800 00e9 ffff d800 dc00 d83d de00 dbff dfff ";

  EXPECT_EQ(Hex(utf32to8p(text.c_str())), utf8);
  EXPECT_EQ(Hex(utf32to16(text)), utf16);
  EXPECT_EQ(Hex(utf32to16(text.c_str())), utf16);
  // The inner temporaries live until the end of the full expression, so the nested c_str()
  // pointers stay valid throughout the call.
  EXPECT_EQ(utf8to32p(Bytes(utf32to8p(text.c_str()).c_str()).c_str()), text);
  EXPECT_EQ(utf16to32(utf32to16(text)), text);
  EXPECT_EQ(utf16to32(utf32to16(text.c_str()).c_str()), text);
  EXPECT_EQ(Hex(utf8to32p(Bytes("\xc3\xa9").c_str())), "0000e9 ");
}

// For an empty string ConvertWhole allocates one unit, converts the terminator into it and then
// cuts it off again, leaving size 0.
TEST(UtfConvTest, WrappersOfEmptyInputAreEmpty) {
  const unsigned char no_bytes[] = {0};
  const unsigned short no_units[] = {0};
  EXPECT_EQ(utf32to8p(L""), "");
  EXPECT_EQ(utf8to32p(no_bytes), L"");
  EXPECT_EQ(utf16to32(no_units), L"");
  EXPECT_EQ(utf16to32(U16String()), L"");
  EXPECT_EQ(utf32to16(L""), U16String());
  EXPECT_EQ(utf32to16(std::wstring()), U16String());
  // A null pointer takes another path than an empty string: ConvertWhole returns before it
  // measures the text.
  EXPECT_EQ(utf16to32(static_cast<const unsigned short*>(nullptr)), L"");
  EXPECT_EQ(utf32to16(static_cast<const wchar_t*>(nullptr)), U16String());
  // They stop at the first NUL unit.
  EXPECT_EQ(utf32to16(std::wstring(L"a\0b", 3)), Units({0x61}));
  // The string overloads pass on c_str(), so the stored length of three is lost and only the unit
  // before the 0 is converted.
  EXPECT_EQ(utf16to32(U16String({0x61, 0, 0x62})), L"a");
}

// The wrappers convert the terminating 0 as part of the range. A high surrogate at the end of the
// text therefore still has a unit after it, so lenient reading passes it through instead of
// calling it cut off.
TEST(UtfConvTest, WrappersReplaceOrPassThroughWithoutError) {
  // UTF-32 to UTF-16: a surrogate or a value beyond U+10FFFF becomes U+FFFD.
  EXPECT_EQ(Hex(utf32to16(Wide({0x61, 0xd800, 0x110000, 0xffffffff, 0x62}))),
            "0061 fffd fffd fffd 0062 ");
  // UTF-32 to UTF-8: a surrogate is encoded as it is.
  EXPECT_EQ(Hex(utf32to8p(Wide({0xd800}).c_str())), "eda080");
  // UTF-16 to UTF-32: unpaired surrogates pass through, a high surrogate
  // just before the end included.
  EXPECT_EQ(Hex(utf16to32(Units({0xd800, 0x41, 0xdc00, 0xdbff}))),
            "00d800 000041 00dc00 00dbff ");
}

// Every case expects code 3, sourceIllegal, even the ones that are cut off. The range includes the
// terminating 0, and that 0 is not a continuation byte, so "ab\xc3" is ill-formed rather than
// exhausted.
TEST(UtfConvTest, WrappersRaiseOnIllFormedInput) {
  struct Case {
    const char* name;
    std::string utf8;
  };
  const Case cases[] = {
      {"cut off by the end", "ab\xc3"},
      {"4-byte start cut off by the end", "\xf0\x9f"},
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
      // The checks below dereference the context, so this one has to be an ASSERT; when it fails
      // it leaves the whole test, skipping the remaining cases.
      ASSERT_NE(e.Context(), nullptr);
      EXPECT_EQ(e.Context()->ErrorSubsystem(), 0);
      EXPECT_EQ(e.Context()->ErrorCode(), 3u);
      EXPECT_EQ(e.Context()->Description(), "UTF conversion failed.");
    }
  }
  try {
    // The converter writes U+FFFD for 0x110000 and carries on to the end, but its result stays
    // sourceIllegal, so the wrapper throws and no text is returned.
    utf32to8p(Wide({0x41, 0x110000}).c_str());
    ADD_FAILURE() << "no exception";
  } catch (const Error& e) {
    ASSERT_NE(e.Context(), nullptr);
    EXPECT_EQ(e.Context()->ErrorCode(), 3u);
    EXPECT_EQ(e.Context()->Description(), "UTF conversion failed.");
  }
}

// Every scalar value survives UTF-32 -> UTF-16 -> UTF-32.
TEST(UtfConvTest, EveryScalarValueRoundTrips) {
  std::wstring all;
  // Starts at 1 because the wrappers would take U+0000 for the end of the text.
  for (unsigned c = 1; c <= 0x10ffff; ++c)
    if (c < 0xd800 || c > 0xdfff) all += static_cast<wchar_t>(c);
  // Comparing with == inside EXPECT_TRUE keeps a failure from printing two strings of 1,112,063
  // characters each.
  EXPECT_TRUE(utf16to32(utf32to16(all.c_str()).c_str()) == all);
}

TEST(UtfConvTest, Utf8DecodesEveryLength) {
  // Mostly the first and last value of each sequence length, plus U+D7FF just below the
  // surrogates. For f0 9f 98 80 the payload bits are 0, 0x1f, 0x18 and 0, so 0x1f << 12 plus 0x18
  // << 6 gives 0x1f600.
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
  // After F0 the second byte must be 90..BF. So f0 9f 98 lacks just one continuation byte and is
  // exhausted, while f0 8f is illegal at once, although two bytes are still to come.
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
    // UTF-8 has nothing that only lenient conversion lets through.
    const Utf8Run lenient = FromUtf8(c.bytes, 16, lenientConversion);
    // ReadUtf8 ignores the flags, so the mode must change neither the result nor the place where
    // the cursor stops.
    EXPECT_EQ(lenient.result, run.result);
    EXPECT_EQ(lenient.consumed, run.consumed);
    // The sequence at the stop is not legal.
    const auto* p = reinterpret_cast<const unsigned char*>(c.bytes.data());
    // This covers the cut-off cases as well, since isLegalUTF8Sequence accepts nothing but
    // conversionOK. In each case at least one byte is left at the stop, so the range is not empty.
    EXPECT_FALSE(isLegalUTF8Sequence(p + c.consumed, p + c.bytes.size()));
  }
}

TEST(UtfConvTest, Utf8StopsWhenTheTargetIsFull) {
  // The two units are filled by 'a' (one byte) and U+00E9 (two bytes). The 'z' is read but finds
  // no room, so the source cursor stays on it at offset 3.
  const Utf8Run run = FromUtf8("a\xc3\xa9z", 2);
  EXPECT_EQ(run.result, targetExhausted);
  EXPECT_EQ(run.consumed, 3u);
  EXPECT_EQ(run.text, Wide({0x61, 0xe9}));
}

// The range converters stop on the offending unit and say why, having
// written what came before it and nothing of it.
TEST(UtfConvTest, RangeConvertersReportWhereAndWhy) {
  struct Case {
    const char* what;
    RangeRun run;
    ConversionResult result;
    std::size_t consumed;
    std::string written;
  };
  // The conversions run while this table is being initialised; the loop below only compares stored
  // results. A crash inside a converter would therefore come before any SCOPED_TRACE names the
  // case.
  const Case cases[] = {
      {"a sequence cut off by the end of the range",
       RunRange(ConvertUTF8toUTF32, Bytes("a\xe2\x82"), 4, lenientConversion), sourceExhausted, 1,
       "000061 "},
      // Only a start that can still become well-formed counts as cut off.
      {"a four-byte start cut off",
       RunRange(ConvertUTF8toUTF32, Bytes("\xf0\x9f\x98"), 4, strictConversion), sourceExhausted,
       0, ""},
      {"an overlong four-byte start", RunRange(ConvertUTF8toUTF32, Bytes("\xf0\x8f"), 4, strictConversion),
       sourceIllegal, 0, ""},
      {"a surrogate's start", RunRange(ConvertUTF8toUTF32, Bytes("\xed\xa0"), 4, strictConversion),
       sourceIllegal, 0, ""},
      {"a start followed by no continuation",
       RunRange(ConvertUTF8toUTF32, Bytes("\xe2\x41"), 4, strictConversion), sourceIllegal, 0, ""},
      {"a byte no sequence starts with", RunRange(ConvertUTF8toUTF32, Bytes("\xff"), 4, strictConversion),
       sourceIllegal, 0, ""},
      {"an overlong two-byte start", RunRange(ConvertUTF8toUTF32, Bytes("\xc1"), 4, strictConversion),
       sourceIllegal, 0, ""},
      {"a pair does not fit into the last unit",
       RunRange(ConvertUTF32toUTF16, Wide({0x61, 0x1f600}), 2, lenientConversion), targetExhausted, 1,
       "0061 "},
      {"strict refuses a surrogate and stays on it",
       RunRange(ConvertUTF32toUTF16, Wide({0x61, 0xdfff}), 4, strictConversion), sourceIllegal, 1,
       "0061 "},
      {"a high surrogate that ends the range may still get its pair",
       RunRange(ConvertUTF16toUTF32, Units({0x41, 0xd83d}), 4, lenientConversion), sourceExhausted, 1,
       "000041 "},
      {"strict UTF-16 to UTF-8 refuses a lone low surrogate",
       RunRange(ConvertUTF16toUTF8, Units({0xdc00, 0xd83d, 0xde00}), 8, strictConversion),
       sourceIllegal, 0, ""},
      {"lenient UTF-16 to UTF-8 encodes a lone low surrogate",
       RunRange(ConvertUTF16toUTF8, Units({0xdc00, 0xd83d, 0xde00}), 8, lenientConversion),
       conversionOK, 3, "edb080" "f09f9880"},
      {"a value beyond U+10FFFF is replaced and reported, and the rest converted",
       RunRange(ConvertUTF32toUTF8, Wide({0x110000, 0x41}), 8, lenientConversion), sourceIllegal, 2,
       "efbfbd" "41"},
      {"UTF-8 to UTF-16 writes a supplementary character as a pair",
       RunRange(ConvertUTF8toUTF16, Bytes("\xf0\x9f\x98\x80x"), 4, strictConversion), conversionOK,
       5, "d83d de00 0078 "},
      {"UTF-8 to UTF-16 with no room for the pair",
       RunRange(ConvertUTF8toUTF16, Bytes("\xf0\x9f\x98\x80x"), 1, strictConversion),
       targetExhausted, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.run.result, c.result);
    EXPECT_EQ(c.run.consumed, c.consumed);
    EXPECT_EQ(c.run.written, c.written);
  }
}

// Every scalar value survives UTF-32 -> UTF-8 -> UTF-16 -> UTF-32 -> UTF-16
// -> UTF-8 strictly, in one pass each.
TEST(UtfConvTest, EveryScalarValueRoundTripsThroughEveryForm) {
  std::vector<wchar_t> all;
  for (unsigned c = 1; c <= kMaxCodePoint; ++c)
    if (c < 0xd800 || c > 0xdfff) all.push_back(static_cast<wchar_t>(c));

  // Four bytes is the longest UTF-8 form, so this target cannot run full.
  std::vector<unsigned char> utf8(all.size() * 4);
  const wchar_t* s32 = all.data();
  unsigned char* d8 = utf8.data();
  ASSERT_EQ(ConvertUTF32toUTF8(&s32, all.data() + all.size(), &d8, utf8.data() + utf8.size(),
                               strictConversion),
            conversionOK);

  // Two units per character is the most UTF-16 needs.
  std::vector<unsigned short> utf16(all.size() * 2);
  const unsigned char* s8 = utf8.data();
  unsigned short* d16 = utf16.data();
  // The source ends at d8, where the previous step stopped writing, not at the end of the buffer:
  // the unused zeros after it would be converted as U+0000 characters.
  ASSERT_EQ(ConvertUTF8toUTF16(&s8, d8, &d16, utf16.data() + utf16.size(), strictConversion),
            conversionOK);

  std::vector<wchar_t> back(all.size());
  const unsigned short* s16 = utf16.data();
  wchar_t* d32 = back.data();
  ASSERT_EQ(ConvertUTF16toUTF32(&s16, d16, &d32, back.data() + back.size(), strictConversion),
            conversionOK);
  // UTF-32 takes one unit per character, so a full target with conversionOK means that no
  // character was lost or added.
  EXPECT_EQ(d32, back.data() + back.size());
  EXPECT_TRUE(back == all);

  std::vector<unsigned short> utf16_again(utf16.size());
  const wchar_t* s32b = back.data();
  unsigned short* d16b = utf16_again.data();
  ASSERT_EQ(ConvertUTF32toUTF16(&s32b, d32, &d16b, utf16_again.data() + utf16_again.size(),
                                strictConversion),
            conversionOK);
  // The lengths are compared apart from the contents, because std::equal below looks only at the
  // units up to d16b and would not notice a shorter result.
  EXPECT_EQ(d16b - utf16_again.data(), d16 - utf16.data());
  EXPECT_TRUE(std::equal(utf16_again.data(), d16b, utf16.data()));

  std::vector<unsigned char> utf8_again(utf8.size());
  const unsigned short* s16b = utf16_again.data();
  unsigned char* d8b = utf8_again.data();
  ASSERT_EQ(ConvertUTF16toUTF8(&s16b, d16b, &d8b, utf8_again.data() + utf8_again.size(),
                               strictConversion),
            conversionOK);
  EXPECT_EQ(d8b - utf8_again.data(), d8 - utf8.data());
  EXPECT_TRUE(std::equal(utf8_again.data(), d8b, utf8.data()));

  std::vector<wchar_t> from8(all.size());
  const unsigned char* s8b = utf8_again.data();
  wchar_t* d32b = from8.data();
  ASSERT_EQ(ConvertUTF8toUTF32(&s8b, d8b, &d32b, from8.data() + from8.size(), strictConversion),
            conversionOK);
  // No separate length check is needed: `all` holds no 0, so any unit left unwritten in from8
  // would differ from it.
  EXPECT_TRUE(from8 == all);
}

TEST(UtfConvTest, LegalSequences) {
  struct Case {
    const char* bytes;
    std::size_t length;
    bool legal;
  };
  // Several entries are neighbours across a limit: e0 9f bf is overlong and e0 a0 80 is the first
  // legal three-byte form, while f4 8f bf bf is U+10FFFF and f4 90 80 80 is one past it.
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
    // Of the Hex overloads only the std::string one accepts a const char*, so the trace shows the
    // bytes of the failing case.
    SCOPED_TRACE(Hex(c.bytes));
    const auto* p = reinterpret_cast<const unsigned char*>(c.bytes);
    EXPECT_EQ(isLegalUTF8Sequence(p, p + c.length), c.legal);
  }
}

// Where strict and lenient part: what each does with a value UTF-16 or
// UTF-8 cannot carry, and where the cursors stop.
TEST(UtfConvTest, StrictAndLenientFromUtf32AndUtf16) {
  // One source is run through both converters, so each case carries two sets of expectations. The
  // consumed counts are in source units: a dropped value still counts, which is why the strict
  // case beyond U+10FFFF consumes 3 but writes only two UTF-16 units.
  struct Case {
    const char* name;
    std::vector<unsigned> utf32;
    ConversionFlags flags;
    ConversionResult to16;
    const char* utf16;
    std::size_t consumed16;
    ConversionResult to8;
    const char* utf8;
    std::size_t consumed8;
  };
  const Case cases[] = {
      {"surrogate, strict", {0x61, 0xdc00, 0x62}, strictConversion,
       sourceIllegal, "0061 ", 1, sourceIllegal, "61", 1},
      {"surrogate, lenient", {0x61, 0xdc00, 0x62}, lenientConversion,
       conversionOK, "0061 fffd 0062 ", 3, conversionOK, "61" "edb080" "62", 3},
      // Beyond Unicode the rest is still converted: strict drops the value on
      // the way to UTF-16; UTF-8 gets U+FFFD either way; both report it.
      {"beyond U+10FFFF, strict", {0x61, 0x110000, 0x62}, strictConversion,
       sourceIllegal, "0061 0062 ", 3, sourceIllegal, "61" "efbfbd" "62", 3},
      {"beyond U+10FFFF, lenient", {0x61, 0x110000, 0x62}, lenientConversion,
       conversionOK, "0061 fffd 0062 ", 3, sourceIllegal, "61" "efbfbd" "62", 3},
      {"negative, lenient", {0xffffffff}, lenientConversion,
       conversionOK, "fffd ", 1, sourceIllegal, "efbfbd", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<wchar_t> src;
    for (unsigned u : c.utf32) src.push_back(static_cast<wchar_t>(u));
    {
      // The longest output of these cases is five units (61, ed b0 80, 62 in UTF-8), so
      // targetExhausted cannot get in the way here.
      unsigned short dst[16];
      const wchar_t* s = src.data();
      unsigned short* d = dst;
      EXPECT_EQ(ConvertUTF32toUTF16(&s, src.data() + src.size(), &d, dst + 16, c.flags), c.to16);
      EXPECT_EQ(Hex(U16String(dst, d)), c.utf16);
      EXPECT_EQ(static_cast<std::size_t>(s - src.data()), c.consumed16);
    }
    {
      unsigned char dst[16];
      const wchar_t* s = src.data();
      unsigned char* d = dst;
      EXPECT_EQ(ConvertUTF32toUTF8(&s, src.data() + src.size(), &d, dst + 16, c.flags), c.to8);
      EXPECT_EQ(Hex(std::string(dst, d)), c.utf8);
      EXPECT_EQ(static_cast<std::size_t>(s - src.data()), c.consumed8);
    }
  }

  // UTF-16: an unpaired surrogate stops strict conversion and passes through
  // lenient conversion; a high surrogate ending the range is cut off either
  // way.
  struct Utf16Case {
    const char* name;
    U16String units;
    ConversionFlags flags;
    ConversionResult result;
    const char* utf32;
    std::size_t consumed;
  };
  // In the lenient case of a high surrogate before a non-low one, only the high surrogate is
  // consumed and 0x42 is then read on its own. The pair decodes as (0x3d << 10) + 0x200 + 0x10000
  // = 0x1f600.
  const Utf16Case cases16[] = {
      {"lone low, strict", Units({0x41, 0xdc00, 0x42}), strictConversion, sourceIllegal,
       "000041 ", 1},
      {"lone low, lenient", Units({0x41, 0xdc00, 0x42}), lenientConversion, conversionOK,
       "000041 00dc00 000042 ", 3},
      {"high before a non-low, strict", Units({0xd800, 0x42}), strictConversion, sourceIllegal,
       "", 0},
      {"high before a non-low, lenient", Units({0xd800, 0x42}), lenientConversion, conversionOK,
       "00d800 000042 ", 2},
      {"high at the end, strict", Units({0x41, 0xd83d}), strictConversion, sourceExhausted,
       "000041 ", 1},
      {"high at the end, lenient", Units({0x41, 0xd83d}), lenientConversion, sourceExhausted,
       "000041 ", 1},
      {"pair", Units({0xd83d, 0xde00}), strictConversion, conversionOK, "01f600 ", 2},
  };
  for (const Utf16Case& c : cases16) {
    SCOPED_TRACE(c.name);
    wchar_t dst[8];
    const unsigned short* s = c.units.data();
    wchar_t* d = dst;
    EXPECT_EQ(ConvertUTF16toUTF32(&s, c.units.data() + c.units.size(), &d, dst + 8, c.flags),
              c.result);
    EXPECT_EQ(Hex(std::wstring(dst, d)), c.utf32);
    EXPECT_EQ(static_cast<std::size_t>(s - c.units.data()), c.consumed);
    // UTF-8 output stops at the same place for the same reason.
    unsigned char bytes[16];
    const unsigned short* s8 = c.units.data();
    unsigned char* d8 = bytes;
    EXPECT_EQ(ConvertUTF16toUTF8(&s8, c.units.data() + c.units.size(), &d8, bytes + 16, c.flags),
              c.result);
    // Both converters use ReadUtf16 and both targets have room to spare, so only the reader can
    // stop them. The two cursors point into the same string and can be compared directly.
    EXPECT_EQ(s8, s);
  }
}

// A full target stops every converter before the character that does not
// fit, with both cursors on it.
TEST(UtfConvTest, FullTargetsStopBeforeTheCharacter) {
  const wchar_t src32[] = {L'a', static_cast<wchar_t>(0xe9), static_cast<wchar_t>(0x1f600)};
  unsigned char bytes[8];
  const wchar_t* s = src32;
  unsigned char* d = bytes;
  // The target ends at 6 although the array holds 8. 'a' and U+00E9 take three bytes, which leaves
  // three, and U+1F600 needs four; none of its bytes may be written.
  EXPECT_EQ(ConvertUTF32toUTF8(&s, src32 + 3, &d, bytes + 6, strictConversion), targetExhausted);
  EXPECT_EQ(s, src32 + 2);
  EXPECT_EQ(d, bytes + 3);

  const unsigned short src16[] = {0x61, 0xd83d, 0xde00};
  const unsigned short* s16 = src16;
  d = bytes;
  // One byte goes to 'a', which leaves three for a character of four. The source cursor must stay
  // on the high surrogate: stopping between the halves would split the pair for a caller that
  // resumes from there.
  EXPECT_EQ(ConvertUTF16toUTF8(&s16, src16 + 3, &d, bytes + 4, strictConversion),
            targetExhausted);
  EXPECT_EQ(s16, src16 + 1);
  EXPECT_EQ(d, bytes + 1);

  wchar_t wide[1];
  // The previous call moved s16, so it has to go back to the start before it is used again.
  s16 = src16;
  wchar_t* w = wide;
  // The pair is read in full before the writer finds no room, but Convert advances the source only
  // after a write, so the cursor is still at index 1.
  EXPECT_EQ(ConvertUTF16toUTF32(&s16, src16 + 3, &w, wide + 1, strictConversion),
            targetExhausted);
  EXPECT_EQ(s16, src16 + 1);
  EXPECT_EQ(w, wide + 1);
}

}  // namespace
}  // namespace text
}  // namespace fabric
