#include "fabric/utils/cast_val.h"

#include <climits>
#include <string>
#include <type_traits>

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
  EXPECT_EQ(Cast<unsigned int>(-1), 4294967295u);
  EXPECT_EQ(Cast<long>(-1), -1L);
  EXPECT_EQ(Cast<char>(0x141), 0x41);
  EXPECT_EQ(Cast<short>(0x18000), static_cast<short>(-32768));
  EXPECT_EQ(Cast<unsigned short>(-1), 65535);
  EXPECT_EQ(Cast<long long>(ULLONG_MAX), -1LL);
  EXPECT_EQ(Cast<unsigned long long>(-2LL), ULLONG_MAX - 1);
}

TEST(CastValTest, TextPassesThroughByReference) {
  const std::string narrow = "abc";
  const std::wstring wide = L"xyz";
  decltype(auto) n = cast_val<std::string>::do_cast(narrow);
  decltype(auto) w = cast_val<std::wstring>::do_cast(wide);
  static_assert(std::is_same_v<decltype(n), const std::string&>);
  static_assert(std::is_same_v<decltype(w), const std::wstring&>);
  EXPECT_EQ(&n, &narrow);
  EXPECT_EQ(&w, &wide);
}

}  // namespace
}  // namespace utils
}  // namespace fabric
