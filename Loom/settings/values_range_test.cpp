/*
 * Checks the bounded number through its assignment, its error text and its copies. RangeError
 * turns an assignment into a string, so that accepted and refused values fit in one table, while
 * the tests then look at the range for what stayed in it. Both permitted number types are covered,
 * since the comparison and the printed value depend on signedness.
 */
#include "Loom/settings/values_range.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "fabric/serialization/adapters.h"

namespace Loom::Settings {
namespace {

// Assigns to the caller's range, so an accepted value remains there afterwards. T is deduced from
// both arguments, so the value must have exactly the range's type, hence the u suffixes below.
template <class T>
std::string RangeError(ValuesRange<T>& range, T value) {
  try {
    range = value;
  } catch (const CommonFiles::Exception& e) {
    return e.Description();
  }
  return "accepted";
}

TEST(ValuesRangeTest, SignedBoundsAreInclusive) {
  struct Case {
    int value;
    const char* outcome;
  };
  const Case cases[] = {
      {4, "accepted"},
      {256, "accepted"},
      {3, "Value 3 is not in the range(4-256)"},
      {257, "Value 257 is not in the range(4-256)"},
      {-1, "Value -1 is not in the range(4-256)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    ValuesRange<int> range(5, 4, 256);
    EXPECT_EQ(RangeError(range, k.value), k.outcome);
    // A refused value must leave the starting 5 in place.
    EXPECT_EQ(range.GetValue(), std::string(k.outcome) == "accepted" ? k.value : 5);
    EXPECT_EQ(range.GetMin(), 4);
    EXPECT_EQ(range.GetMax(), 256);
  }
  // In "-10--5" the middle hyphen is the separator and the next one is the sign of -5.
  ValuesRange<int> negative(0, -10, -5);
  EXPECT_EQ(RangeError(negative, 0), "Value 0 is not in the range(-10--5)");
}

TEST(ValuesRangeTest, UnsignedComparesUnsigned) {
  ValuesRange<unsigned> all(0, 0, std::numeric_limits<unsigned>::max());
  // 0x80000000 and above would be negative in a signed comparison and fall below the minimum 0.
  for (unsigned v : {0u, 1u, 0x80000000u, 0xFFFFFFFFu}) EXPECT_EQ(RangeError(all, v), "accepted");

  ValuesRange<unsigned> small(15, 10, 20);
  EXPECT_EQ(RangeError(small, 0xFFFFFFFFu), "Value 4294967295 is not in the range(10-20)");
  EXPECT_EQ(small.GetValue(), 15u);
}

TEST(ValuesRangeTest, ErrorRecordsTheThrowSite) {
  ValuesRange<int> range(5, 4, 256);
  try {
    range = 3;
    FAIL();
  } catch (const CommonFiles::Exception& e) {
    // The throw is written inside process in the header, so that is the recorded place and not the
    // assignment in this test.
    EXPECT_STREQ(e.File(), "Loom/settings/values_range.h");
    EXPECT_NE(std::string(e.Function()).find("process"), std::string::npos);
    EXPECT_LE(e.Backtrace().size(), 20u);
  }
}

TEST(ValuesRangeTest, CopiesCarryBoundsAndEqualityIgnoresThem) {
  EXPECT_EQ(ValuesRange<int>(10, 0, 20), ValuesRange<int>(10, 5, 15));
  EXPECT_FALSE(ValuesRange<int>(10, 0, 20) == ValuesRange<int>(11, 0, 20));

  ValuesRange<int> target(1, 0, 1);
  target = ValuesRange<int>(50, 40, 60);  // whole-object assignment: no check, bounds too
  EXPECT_EQ(target.GetValue(), 50);
  // The bounds were 0 to 1 before the assignment, so 60 passes only because 40 to 60 came along
  // with the value.
  EXPECT_EQ(RangeError(target, 60), "accepted");
  EXPECT_EQ(RangeError(target, 61), "Value 61 is not in the range(40-60)");

  const ValuesRange<int> unchecked(100, 0, 10);  // the constructor does not check
  EXPECT_EQ(unchecked.GetValue(), 100);
  EXPECT_EQ(ValuesRange<unsigned>().GetValue(), 0u);

  static_assert(fabric::Serialization::CheckedValue<ValuesRange<int>>);
  static_assert(fabric::Serialization::CheckedValue<ValuesRange<unsigned>>);
}

}  // namespace
}  // namespace Loom::Settings
