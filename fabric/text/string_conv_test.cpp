#include "fabric/text/string_conv.h"

#include <climits>
#include <cwchar>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "common_files/testing/locale.h"
#include "fabric/error/error.h"

namespace fabric {
namespace text {
namespace {

// Conversions follow LC_CTYPE; every case runs under a known UTF-8 locale and
// puts the previous one back.
using StringConvTest = CommonFiles::testing::Utf8LocaleTest;

// U+D800 is a surrogate: no UTF-8 locale encodes it.
constexpr wchar_t kUnencodable = static_cast<wchar_t>(0xD800);

void ExpectConversionError(const std::function<void()>& convert, const std::string& description) {
  try {
    convert();
    ADD_FAILURE() << "no exception";
  } catch (const Error& e) {
    ASSERT_NE(e.Context(), nullptr);
    EXPECT_EQ(e.Context()->ErrorSubsystem(), 0);
    EXPECT_EQ(e.Context()->ErrorCode(), 0u);
    EXPECT_EQ(e.Context()->Description(), description);
  }
}

TEST_F(StringConvTest, ConvertsBothWaysAndCopiesSameType) {
  const std::wstring wide = L"caf\u00e9 \U0001F600";
  const std::string narrow = "caf\xc3\xa9 \xf0\x9f\x98\x80";
  EXPECT_EQ((string_conv<char, wchar_t>(wide)), narrow);
  EXPECT_EQ((string_conv<char, wchar_t>(wide.c_str())), narrow);
  EXPECT_EQ((string_conv<wchar_t, char>(narrow)), wide);
  EXPECT_EQ((string_conv<wchar_t, char>(narrow.c_str())), wide);
  EXPECT_EQ((string_conv<char, char>(narrow)), narrow);
  EXPECT_EQ((string_conv<wchar_t, wchar_t>(wide)), wide);
  EXPECT_EQ((string_conv<wchar_t, wchar_t>(wide.c_str())), wide);
  EXPECT_EQ((string_conv<char, wchar_t>(std::wstring())), "");
  EXPECT_EQ((string_conv<wchar_t, char>(std::string())), L"");
}

// ASCII text is taken across without the locale's converter: it must come
// out as the converter makes it, in the "C" locale as in a UTF-8 one, and a
// text with one character beyond ASCII still goes through the converter.
TEST_F(StringConvTest, AsciiConvertsAsTheLocaleDoes) {
  std::wstring wide;
  for (wchar_t c = 1; c < 0x80; ++c) wide += c;
  auto by_converter = [&wide] {
    std::string narrow;
    std::mbstate_t state{};
    for (wchar_t c : wide) {
      char bytes[MB_LEN_MAX];
      const std::size_t n = std::wcrtomb(bytes, c, &state);
      if (n != 1) ADD_FAILURE() << "character " << static_cast<int>(c) << " took " << n;
      if (n != static_cast<std::size_t>(-1)) narrow.append(bytes, n);
    }
    return narrow;
  };
  const std::string utf8 = by_converter();
  EXPECT_EQ((string_conv<char, wchar_t>(wide)), utf8);
  EXPECT_EQ((string_conv<wchar_t, char>(utf8)), wide);
  EXPECT_EQ((string_conv<char, wchar_t>(wide + L"\u00e9")), utf8 + "\xc3\xa9");
  EXPECT_EQ((string_conv<wchar_t, char>(utf8 + "\xc3\xa9")), wide + L"\u00e9");

  CommonFiles::testing::ScopedLocale c_locale("C");
  ASSERT_TRUE(c_locale.ok());
  const std::string c = by_converter();
  EXPECT_EQ((string_conv<char, wchar_t>(wide)), c);
  EXPECT_EQ((string_conv<wchar_t, char>(c)), wide);
}

TEST_F(StringConvTest, StopsAtFirstNul) {
  EXPECT_EQ((string_conv<char, wchar_t>(std::wstring(L"ab\0cd", 5))), "ab");
  EXPECT_EQ((string_conv<wchar_t, char>(std::string("ab\0cd", 5))), L"ab");
  EXPECT_EQ((string_conv<wchar_t, wchar_t>(std::wstring(L"ab\0cd", 5))), L"ab");
}

// A text that fails already when measured must raise the error rather than
// come back empty.
TEST_F(StringConvTest, UnconvertibleTextRaises) {
  ExpectConversionError(
      [] { string_conv<char, wchar_t>(std::wstring(L"ok") + kUnencodable); },
      "conv_to_char called wcstombs() and failed.");
  ExpectConversionError([] { string_conv<wchar_t, char>(std::string("ok\xff")); },
                        "conv_to_wchar called mbsrtowcs() and failed.");
  ExpectConversionError([] { string_conv<wchar_t, char>("truncated \xe2\x82"); },
                        "conv_to_wchar called mbsrtowcs() and failed.");

  CommonFiles::testing::ScopedLocale c_locale("C");
  ASSERT_TRUE(c_locale.ok());
  ExpectConversionError([] { string_conv<char, wchar_t>(L"\u00e9"); },
                        "conv_to_char called wcstombs() and failed.");
}

}  // namespace
}  // namespace text
}  // namespace fabric
