#include "fabric/utils/cast_val.h"

#include <climits>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

namespace fabric {
namespace utils {
namespace {

template <class To, class From>
To Cast(From value) {
  return cast_val<To>::template do_cast<From>(value);
}

// Plain static conversions, no range check.
TEST(CastValTest, Numbers) {
  EXPECT_EQ(Cast<unsigned char>(300), 44);
  EXPECT_EQ(Cast<int>(4294967295u), -1);
  EXPECT_EQ(Cast<int>(4294967295ul), -1);           // low 32 bits of a 64-bit long
  EXPECT_EQ(Cast<int>(static_cast<char>(-5)), -5);  // sign-extended
  EXPECT_EQ(Cast<int>(static_cast<short>(-300)), -300);
  EXPECT_EQ(Cast<int>(static_cast<unsigned char>(200)), 200);  // zero-extended
  EXPECT_EQ(Cast<int>(static_cast<unsigned short>(65535)), 65535);
  EXPECT_EQ(Cast<int>(123L), 123);
  EXPECT_EQ(Cast<int>(-7), -7);
  EXPECT_EQ(Cast<unsigned int>(-1), 4294967295u);
  EXPECT_EQ(Cast<unsigned long>(-1), ULONG_MAX);
  EXPECT_EQ(Cast<long>(-1), -1L);
  EXPECT_EQ(Cast<char>(0x141), 0x41);  // low 8 bits
  EXPECT_EQ(Cast<unsigned char>(-1), 255);
  EXPECT_EQ(Cast<short>(0x18000), static_cast<short>(-32768));  // low 16 bits
  EXPECT_EQ(Cast<unsigned short>(-1), 65535);
  EXPECT_EQ(Cast<long long>(ULLONG_MAX), -1LL);
  EXPECT_EQ(Cast<long long>(LLONG_MIN), LLONG_MIN);
  EXPECT_EQ(Cast<unsigned long long>(-2LL), ULLONG_MAX - 1);
}

template <class To, class Value>
void ExpectPassedThrough(const Value& value) {
  decltype(auto) same = cast_val<To>::do_cast(value);
  static_assert(std::is_same_v<decltype(same), const Value&>);
  EXPECT_EQ(&same, &value);
}

// Text and byte values, and the column tags that stand for them, are handed
// on by reference. (The tags need no definition here: they only name a type.)
TEST(CastValTest, TextAndBytesPassThroughByReference) {
  using dblite::detail::xtype;
  const std::string narrow = "abc";
  const std::wstring wide = L"xyz";
  const std::vector<char> chars = {'a'};
  const std::vector<unsigned char> bytes = {0xff};
  ExpectPassedThrough<std::string>(narrow);
  ExpectPassedThrough<std::wstring>(wide);
  ExpectPassedThrough<xtype<std::string>>(narrow);
  ExpectPassedThrough<xtype<std::wstring>>(wide);
  ExpectPassedThrough<xtype<std::vector<char>>>(chars);
  ExpectPassedThrough<xtype<std::vector<unsigned char>>>(bytes);
}

}  // namespace
}  // namespace utils
}  // namespace fabric
