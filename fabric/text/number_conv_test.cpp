/*
 * Checks integer printing and parsing: ntos and ntos_h against fixed texts and against
 * classic-locale streams, ston on texts it must accept or refuse, and detail::WriteDigits in a
 * buffer of chosen size. The stream comparison is a template run for both character types and each
 * integer type. Failures must arrive as Error with code 0 and the description of the function
 * concerned.
 */
#include "fabric/text/number_conv.h"

#include <climits>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "fabric/error/error.h"

namespace fabric {
namespace text {
namespace {

TEST(NumberConvTest, NumberToText) {
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((ntos<char, unsigned int>(0u)), "0");
  EXPECT_EQ((ntos<char, unsigned int>(4294967295u)), "4294967295");
  EXPECT_EQ((ntos<char, int>(-17)), "-17");
  // The magnitude of LLONG_MIN does not fit in long long, so negating the value before printing
  // would not work.
  EXPECT_EQ((ntos<wchar_t, long long>(LLONG_MIN)), L"-9223372036854775808");
  EXPECT_EQ((ntos_h<char, unsigned long long>(0ull)), "0");
  EXPECT_EQ((ntos_h<char, unsigned long long>(255ull)), "ff");
  EXPECT_EQ((ntos_h<char, unsigned long long>(0x1000ull)), "1000");
  EXPECT_EQ((ntos_h<char, unsigned long long>(ULLONG_MAX)), "ffffffffffffffff");
}

// Exactly what a stream in the classic locale writes, decimal and
// hexadecimal, negative numbers and both ends of every type included.
template <class Ch, class Number>
void ExpectStreamText() {
  using limits = std::numeric_limits<Number>;
  // For unsigned types -1 wraps to the maximum. -4660 is -0x1234, which a 16-bit short holds as
  // 0xedcc, so ntos_h must widen nothing and print "edcc".
  for (Number value : {limits::min(), limits::max(), Number(0), Number(1), Number(limits::max() / 3),
                       static_cast<Number>(-1), static_cast<Number>(-4660)}) {
    std::basic_ostringstream<Ch> decimal, hex;
    // A new stream takes the global locale, which could group digits; the expected text must not
    // depend on it.
    decimal.imbue(std::locale::classic());
    hex.imbue(std::locale::classic());
    decimal << value;
    hex << std::hex << value;
    EXPECT_EQ((ntos<Ch, Number>(value)), decimal.str()) << +value;
    EXPECT_EQ((ntos_h<Ch, Number>(value)), hex.str()) << +value;
  }
}

template <class Ch>
void ExpectStreamTextOfEveryType() {
  // The templates are defined in the .cpp file, so a type missing from the explicit instantiations
  // there shows up as a link error here.
  ExpectStreamText<Ch, short>();
  ExpectStreamText<Ch, unsigned short>();
  ExpectStreamText<Ch, int>();
  ExpectStreamText<Ch, unsigned int>();
  ExpectStreamText<Ch, long>();
  ExpectStreamText<Ch, unsigned long>();
  ExpectStreamText<Ch, long long>();
  ExpectStreamText<Ch, unsigned long long>();
}

TEST(NumberConvTest, NumberToTextAsAStreamWritesIt) {
  ExpectStreamTextOfEveryType<char>();
  ExpectStreamTextOfEveryType<wchar_t>();
}

TEST(NumberConvTest, TextToNumber) {
  struct Case {
    const wchar_t* text;
    bool strict;
    long long value;
  };
  // `strict` concerns only what follows the number: leading white space passes with it, while "42
  // " is accepted only without it.
  const Case cases[] = {
      {L"42", true, 42},
      {L"  \t42", true, 42},  // leading white space is skipped
      {L"-42", true, -42},
      {L"+7", true, 7},
      {L"0042", true, 42},  // decimal, not octal
      {L"42abc", false, 42},
      {L"42 ", false, 42},
      {L"9223372036854775807", true, LLONG_MAX},
      {L"-9223372036854775808", true, LLONG_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\" strict " << c.strict);
    EXPECT_EQ((ston<long long, wchar_t>(c.text, c.strict)), c.value);
  }
}

TEST(NumberConvTest, TextToNumberFailures) {
  struct Case {
    const wchar_t* text;
    bool strict;
  };
  // The first four hold no number at all. "0x10" is read in base ten, so the number ends after the
  // 0 and strict refuses the "x10" left over. The last two lie one beyond the limits of long long
  // and fail without strict too.
  const Case cases[] = {
      {L"", false},     {L"   ", false},   {L"abc", false}, {L"-", false},
      {L"42 ", true},   {L"42abc", true},  {L"0x10", true},
      {L"9223372036854775808", false},  // overflow
      {L"-9223372036854775809", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\" strict " << c.strict);
    try {
      ston<long long, wchar_t>(c.text, c.strict);
      // Reached only if ston returns, which would otherwise pass unnoticed.
      ADD_FAILURE() << "no exception";
    } catch (const Error& e) {
      ASSERT_NE(e.Context(), nullptr);
      EXPECT_EQ(e.Context()->ErrorCode(), 0u);
      EXPECT_EQ(e.Context()->Description(), "ston(): conversion failed");
    }
  }
}

// The digits that do not fit their room are the failure of the function
// whose base it is; exactly enough room is no failure.
TEST(NumberConvTest, NumberToTextFailure) {
  struct Case {
    unsigned long long value;
    int base;
    std::size_t room;
    const char* text;  // nullptr: fails
    const char* failure;
  };
  // 255 takes three decimal or two hexadecimal digits, and ULLONG_MAX takes 16, one more than its
  // room. Zero still needs one digit, so an empty room fails.
  const Case cases[] = {
      {255, 10, 3, "255", nullptr},
      {255, 10, 2, nullptr, "ntos(): conversion failed"},
      {0, 10, 0, nullptr, "ntos(): conversion failed"},
      {255, 16, 2, "ff", nullptr},
      {255, 16, 1, nullptr, "ntos_h(): conversion failed"},
      {ULLONG_MAX, 16, 15, nullptr, "ntos_h(): conversion failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " base " << c.base << " room " << c.room);
    // Larger than the largest `room` in the table, so the end pointer alone decides what fits.
    char room[32];
    try {
      const std::wstring text =
          detail::WriteDigits<wchar_t>(room, room + c.room, c.value, c.base);
      // Leaves the test before the null `text` of a case meant to fail is read below.
      ASSERT_NE(c.text, nullptr) << "no exception";
      EXPECT_EQ(text, std::wstring(c.text, c.text + std::char_traits<char>::length(c.text)));
    } catch (const Error& e) {
      ASSERT_EQ(c.text, nullptr) << e.what();
      ASSERT_NE(e.Context(), nullptr);
      EXPECT_EQ(e.Context()->ErrorSubsystem(), 0);
      EXPECT_EQ(e.Context()->ErrorCode(), 0u);
      EXPECT_EQ(e.Context()->Description(), c.failure);
    }
  }
}

}  // namespace
}  // namespace text
}  // namespace fabric
