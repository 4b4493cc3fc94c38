/*
 * Checks how views are built, read and written through, over arrays that outlive them.
 */
#include "fabric/utils/static_array.h"

#include <numeric>
#include <string>

#include <gtest/gtest.h>

namespace fabric {
namespace util {
namespace {

TEST(StaticArrayTest, ConstructorsAndAccess) {
  static_array<const char> none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.begin(), nullptr);
  EXPECT_EQ(none.begin(), none.end());

  const char text[] = "hello";
  // Five characters leave out the terminating NUL, so the strings built below equal "hello".
  static_array<const char> range(text, text + 5);
  static_array<const char> counted(text, 5);
  // A literal 0 also converts to a null pointer; the integral template matches exactly and wins,
  // giving an empty view.
  static_array<const char> zero(text, 0);
  EXPECT_EQ(range.size(), 5u);
  EXPECT_EQ(std::string(range.begin(), range.end()), "hello");
  EXPECT_EQ(std::string(counted.begin(), counted.end()), "hello");
  EXPECT_TRUE(zero.empty());
  EXPECT_EQ(counted[4], 'o');

  // A view over mutable elements writes through.
  wchar_t wide[] = L"ab";
  // Two elements exclude the terminator, so index 1 is the last valid one.
  static_array<wchar_t> view(wide, 2u);
  view[1] = L'z';
  EXPECT_EQ(std::wstring(wide), L"az");
  int numbers[] = {1, 2, 3};
  static_array<int> all(numbers, 3);
  EXPECT_EQ(std::accumulate(all.begin(), all.end(), 0), 6);
}

}  // namespace
}  // namespace util
}  // namespace fabric
