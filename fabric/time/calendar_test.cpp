/*
 * Checks both conversions on one fixed instant in a pinned time zone, then their failure returns.
 */
#include "fabric/time/calendar.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "common_files/testing/time_zone.h"

namespace fabric {
namespace Time {
namespace {

using CommonFiles::testing::ScopedTimeZone;

TEST(CalendarTest, GmtAndLocal) {
  // Keeps Local independent of the machine's own zone: 09:13 UTC less five hours gives hour 4.
  ScopedTimeZone zone("EST5");  // five hours west, no daylight saving
  const long seconds = 1305191584;  // 2011-05-12 09:13:04 UTC
  std::tm tm{};
  ASSERT_EQ(Gmt(&tm, &seconds), 0);
  // tm_year counts from 1900 and tm_mon from 0, so 2011 reads 111 and May reads 4.
  EXPECT_EQ(tm.tm_year, 111);
  EXPECT_EQ(tm.tm_mon, 4);
  EXPECT_EQ(tm.tm_mday, 12);
  EXPECT_EQ(tm.tm_hour, 9);
  EXPECT_EQ(tm.tm_min, 13);
  ASSERT_EQ(Local(&tm, &seconds), 0);
  EXPECT_EQ(tm.tm_hour, 4);
}

TEST(CalendarTest, Failures) {
  std::tm tm{};
  // Zero is a representable time, so only the null pointer can cause the -1.
  const long seconds = 0;
  const long huge = LONG_MAX;  // beyond any int year
  EXPECT_EQ(Gmt(nullptr, &seconds), -1);
  EXPECT_EQ(Local(nullptr, &seconds), -1);
  EXPECT_EQ(Gmt(&tm, nullptr), -1);
  EXPECT_EQ(Gmt(&tm, &huge), -1);
  EXPECT_EQ(Local(&tm, &huge), -1);
}

}  // namespace
}  // namespace Time
}  // namespace fabric
