#include "libnet/loop_clock.h"

#include <time.h>

#include <gtest/gtest.h>

#include "libnet/testing/manual_loop_clock.h"

namespace Net {
namespace {

long Monotonic() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<long>(now.tv_sec);
}

TEST(LoopClockTest, FollowsTheMonotonicClockWhenUpdated) {
  long before = Monotonic();
  long now = LoopClock::Update();
  EXPECT_GE(now, before);
  EXPECT_EQ(LoopClock::Now(), now);
  EXPECT_LE(now, Monotonic());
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
  long real = Monotonic();
  EXPECT_LE(LoopClock::Now(), real);
  EXPECT_GE(LoopClock::Now(), real - 1);
}

}  // namespace
}  // namespace Net
