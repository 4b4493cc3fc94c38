#include "libnet/loop_clock.h"

#include <gtest/gtest.h>

#include "common_files/uptime.h"

namespace Net {
namespace {

TEST(LoopClockTest, FollowsUptimeWhenUpdated) {
  long before = static_cast<long>(CommonFiles::Util::GetUpTime());
  long now = LoopClock::Update();
  EXPECT_GE(now, before);
  EXPECT_EQ(LoopClock::Now(), now);
  EXPECT_LE(now, static_cast<long>(CommonFiles::Util::GetUpTime()));
}

TEST(LoopClockTest, ManualClockHoldsUntilReleased) {
  {
    testing::ManualLoopClock clock(1000);
    EXPECT_EQ(LoopClock::Now(), 1000);
    EXPECT_EQ(LoopClock::Update(), 1000);  // the loop's refresh leaves it alone
    clock.Advance(5);
    EXPECT_EQ(LoopClock::Now(), 1005);
    clock.Set(7);
    EXPECT_EQ(LoopClock::Update(), 7);
  }
  long uptime = static_cast<long>(CommonFiles::Util::GetUpTime());
  EXPECT_LE(LoopClock::Now(), uptime);
  EXPECT_GE(LoopClock::Now(), uptime - 1);
}

}  // namespace
}  // namespace Net
