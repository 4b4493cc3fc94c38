#include "fabric/text/str_util.h"

#include <gtest/gtest.h>

namespace fabric {
namespace text {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(StrUtilTest, CaseInsensitiveCompare) {
  EXPECT_EQ(str_icompare("Hello", "hELLO"), 0);
  EXPECT_LT(str_icompare("abc", "ABD"), 0);
  EXPECT_GT(str_icompare("abcd", "ABC"), 0);

  struct Case {
    const char* a;
    std::ptrdiff_t a_length;
    const char* b;
    std::ptrdiff_t b_length;
    int sign;
  };
  const Case cases[] = {
      {"abc", -1, "ABCD", -1, -1},  // equal prefix: the shorter first
      {"ABCD", -1, "abc", -1, 1},
      {"ABC", 3, "abc", 3, 0},
      {"abcXYZ", 3, "ABCxyz", 3, 0},  // only the given lengths count
      {"abx", 3, "ABY", -1, -1},
      {"b", -1, "Aaaa", -1, 1},  // a difference wins over the lengths
      {"", -1, "", 0, 0},
      {"", -1, "a", -1, -1},
      // Given lengths need no terminating NUL.
      {"abc\xff", 3, "ABC", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "/" << c.a_length << " vs " << c.b << "/"
                                    << c.b_length);
    EXPECT_EQ(Sign(str_nicompare(c.a, c.a_length, c.b, c.b_length)), c.sign);
  }
}

TEST(StrUtilTest, LengthCountsUnitsBeforeZero) {
  const unsigned char bytes[] = {0xc3, 0xa9, 0, 0x41, 0};
  const unsigned short units[] = {0xd83d, 0xde00, 0x41, 0};
  EXPECT_EQ(str_length("abc"), 3u);
  EXPECT_EQ(str_length(""), 0u);
  EXPECT_EQ(str_length(bytes), 2u);  // bytes, not characters, up to the first 0
  EXPECT_EQ(str_length(L"\U0001F600x"), 2u);
  EXPECT_EQ(str_length(units), 3u);  // a surrogate pair is two units
  EXPECT_EQ(str_length(static_cast<const char*>(nullptr)), 0u);
  EXPECT_EQ(str_length(static_cast<const unsigned short*>(nullptr)), 0u);
}

}  // namespace
}  // namespace text
}  // namespace fabric
