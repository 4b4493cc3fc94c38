#include "libnet/loop_clock.h"

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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

// The watchdogs run their loops in forked children: a test moves their
// clock from its own process, and a child may move it for the others.
TEST(LoopClockTest, SharedClockIsFollowedAcrossFork) {
  {
    testing::SharedLoopClock clock(1000);
    int to_child[2];
    int to_parent[2];
    ASSERT_EQ(::pipe(to_child), 0);
    ASSERT_EQ(::pipe(to_parent), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      char go = 0;
      if (::read(to_child[0], &go, 1) != 1) ::_exit(2);
      // The last reading stays until the loop refreshes it.
      const char seen = LoopClock::Now() == 1000 && LoopClock::Update() == 1005 ? 'y' : 'n';
      clock.Advance(2);
      ::_exit(::write(to_parent[1], &seen, 1) == 1 ? 0 : 2);
    }
    clock.Advance(5);
    EXPECT_EQ(LoopClock::Now(), 1005);
    ASSERT_EQ(::write(to_child[1], "g", 1), 1);
    char seen = 0;
    EXPECT_EQ(::read(to_parent[0], &seen, 1), 1);
    EXPECT_EQ(seen, 'y');
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(clock.Now(), 1007);
    EXPECT_EQ(LoopClock::Update(), 1007);
    for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) ::close(fd);
  }
  const long now = LoopClock::Update();
  const long real = Monotonic();
  EXPECT_LE(now, real);
  EXPECT_GE(now, real - 1);
}

}  // namespace
}  // namespace Net
