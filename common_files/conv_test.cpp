#include "common_files/conv.h"

#include <cerrno>
#include <cwchar>
#include <string>

#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/testing/locale.h"

namespace CommonFiles {
namespace conv {
namespace {

// Conversions follow LC_CTYPE; every case runs under a known UTF-8 locale and
// puts the previous one back.
using ConvTest = CommonFiles::testing::Utf8LocaleTest;

// U+D800 is a surrogate: no UTF-8 locale encodes it.
constexpr wchar_t kUnencodable = static_cast<wchar_t>(0xD800);

TEST_F(ConvTest, WideToNarrow) {
  const ConvertWString w2s;
  EXPECT_EQ(w2s(L""), "");
  EXPECT_EQ(w2s(L"abc"), "abc");
  EXPECT_EQ(w2s(L"caf\u00e9 \U0001F600"), "caf\xc3\xa9 \xf0\x9f\x98\x80");
  // An embedded NUL is an ordinary character here.
  EXPECT_EQ(w2s(std::wstring(L"a\0b", 3)), std::string("a\0b", 3));
  // Lenient: one "?" per unencodable character, the rest converted.
  EXPECT_EQ(w2s(std::wstring(L"a") + kUnencodable + L"\u00e9" + kUnencodable),
            "a?\xc3\xa9?");
}

TEST_F(ConvTest, NarrowToWide) {
  const ConvertStringW s2w;
  EXPECT_EQ(s2w(""), L"");
  EXPECT_EQ(s2w("caf\xc3\xa9 \xf0\x9f\x98\x80"), L"caf\u00e9 \U0001F600");
  // A NUL byte ends the text.
  EXPECT_EQ(s2w(std::string("ab\0cd", 5)), L"ab");
  // Each bad byte becomes one L'?' and decoding resumes right after it.
  EXPECT_EQ(s2w("x\xffy"), L"x?y");
  EXPECT_EQ(s2w("\xc3(\xc3\xa9"), L"?(\u00e9");
  // A sequence cut off by the end of the input.
  EXPECT_EQ(s2w("ab\xe2\x82"), L"ab??");
}

TEST_F(ConvTest, StrictFailuresThrowSystemException) {
  std::string narrow = "kept?";
  std::wstring wide = L"kept?";
  ConvertUtils::w2s(L"", narrow, true);
  EXPECT_EQ(narrow, "");
  ConvertUtils::s2w("", wide, true);
  EXPECT_EQ(wide, L"");

  struct Case {
    const char* name;
    std::string narrow;
  };
  for (const Case& c : {Case{"invalid byte", "a\xff"}, Case{"truncated", "a\xc3"},
                        Case{"NUL byte", std::string("a\0b", 3)}}) {
    SCOPED_TRACE(c.name);
    try {
      ConvertUtils::s2w(c.narrow, wide, true);
      ADD_FAILURE() << "no exception";
    } catch (const SystemException& e) {
      EXPECT_EQ(e.ErrorNumber(), EILSEQ);
      EXPECT_EQ(std::string(e.Description()),
                "Can`t convert string to wstring:" + Util::GetErrnoMsg(EILSEQ) + ":" +
                    std::to_string(EILSEQ));
      EXPECT_STREQ(e.File(), "common_files/conv.cpp");
    }
  }

  try {
    ConvertUtils::w2s(std::wstring(L"a") + kUnencodable, narrow, true);
    ADD_FAILURE() << "no exception";
  } catch (const SystemException& e) {
    EXPECT_EQ(e.ErrorNumber(), EILSEQ);
    EXPECT_EQ(std::string(e.Description()), "Can`t convert wstring to string:" +
                                                Util::GetErrnoMsg(EILSEQ) + ":" +
                                                std::to_string(EILSEQ));
  }
}

// A text converted in pieces, each appended to what is there, is the text
// converted whole.
TEST_F(ConvTest, PiecesAppendAsTheWholeConverts) {
  const std::wstring pieces[] = {L"a", L"", std::wstring(1, kUnencodable),
                                 L"\u00e9\U0001F600", std::wstring(L"\0b", 2)};
  std::wstring whole;
  for (const std::wstring& piece : pieces) whole += piece;
  std::string out = "kept:";
  WideToNarrow narrow(false);
  EXPECT_TRUE(narrow.AsciiIsItself());
  for (const std::wstring& piece : pieces) narrow.Append(piece, out);
  EXPECT_EQ(out, "kept:" + ConvertWString()(whole));

  WideToNarrow strict(true);
  out = "kept";
  EXPECT_THROW(strict.Append(whole, out), SystemException);
  strict.Append(L"\u00e9", out);
  EXPECT_EQ(out, "kepta\xc3\xa9") << "what converted before the failure stays";
}

TEST_F(ConvTest, FollowsTheCurrentLocale) {
  CommonFiles::testing::ScopedLocale c_locale("C");
  ASSERT_TRUE(c_locale.ok());
  EXPECT_EQ(ConvertWString()(L"a\u00e9b"), "a?b");
  EXPECT_EQ(ConvertStringW()("a\xc3\xa9"), L"a??");
}

// `text` as the C library writes it in the current locale, a character at a
// time, each unencodable one as "?".
std::string AsTheLibraryWrites(const std::wstring& text) {
  std::string written;
  for (wchar_t ch : text) {
    char buffer[16];
    std::mbstate_t state{};
    const std::size_t n = std::wcrtomb(buffer, ch, &state);
    written += n == static_cast<std::size_t>(-1) ? std::string("?") : std::string(buffer, n);
  }
  return written;
}

// ASCII takes a short cut past the C library in the locales where it is its
// own bytes; every character must still come out as the library writes it,
// each unencodable one as "?".
TEST_F(ConvTest, EveryCharacterAsTheLibraryWritesIt) {
  std::wstring all;
  for (wchar_t ch = 0; ch < 0x3000; ++ch) all += ch;
  for (wchar_t ch : {0xD800, 0xDFFF, 0xFFFD, 0x10FFFF, 0x110000, 0x7FFFFFFF, -1}) all += ch;
  for (const char* name : {"C.UTF-8", "C", "POSIX"}) {
    SCOPED_TRACE(name);
    CommonFiles::testing::ScopedLocale locale(name);
    ASSERT_TRUE(locale.ok());
    EXPECT_EQ(ConvertWString()(all), AsTheLibraryWrites(all));
  }
}

// The short cut takes ASCII in blocks: one character beyond ASCII at any
// place of a run, of any length around the block's, must end the run there.
TEST_F(ConvTest, ACharacterBeyondAsciiAnywhereInARun) {
  for (wchar_t odd : {L'\u0080', L'\u00e9', kUnencodable, wchar_t{-1}, wchar_t{0x7FFFFFFF}}) {
    for (std::size_t length = 1; length <= 50; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::wstring text;
        for (std::size_t k = 0; k < length; ++k) text += static_cast<wchar_t>(L'a' + k % 26);
        text[at] = odd;
        SCOPED_TRACE(::testing::Message() << "length " << length << ", at " << at << ", "
                                        << static_cast<long>(odd));
        ASSERT_EQ(ConvertWString()(text), AsTheLibraryWrites(text));
      }
    }
  }
}

}  // namespace
}  // namespace conv
}  // namespace CommonFiles
