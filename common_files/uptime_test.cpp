#include "common_files/uptime.h"

#include <gtest/gtest.h>

#include <ctime>

namespace uptime_test {
namespace {

TEST(UpTimeTest, CountsFromBootAndNeverGoesBack) {
  time_t first = CommonFiles::Util::GetUpTime();
  EXPECT_GT(first, 0);
  // The monotonic clock counts from boot too; the two agree to the second.
  timespec mono{};
  ASSERT_EQ(clock_gettime(CLOCK_BOOTTIME, &mono), 0);
  EXPECT_LE(first, mono.tv_sec + 1);
  EXPECT_GE(CommonFiles::Util::GetUpTime(), first);
}

}  // namespace
}  // namespace uptime_test
