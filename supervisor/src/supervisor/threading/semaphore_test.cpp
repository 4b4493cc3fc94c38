/*
 * Exercises the semaphore through what its waits report: a wait at zero times out, each released
 * unit lets one wait through, and an invalid starting count throws. Each test builds its own
 * semaphore, so they share no state.
 */
#include "supervisor/src/supervisor/threading/semaphore.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace fabric {
namespace threading {
namespace {

using namespace std::chrono_literals;

TEST(SemaphoreTest, WaitsReleasesAndTimesOut) {
  Semaphore semaphore(0, 10);
  EXPECT_FALSE(semaphore.Wait(0));
  EXPECT_FALSE(semaphore.Wait(20));
  EXPECT_EQ(semaphore.Release(2), 2);
  EXPECT_TRUE(semaphore.Wait(0));
  // Takes the second of the two released units; had the release added just one, this would block
  // forever.
  semaphore.WaitInfinitely();
  EXPECT_FALSE(semaphore.Wait(0));
  EXPECT_NE(semaphore.GetWaitExtendedSupport(), nullptr);
}

TEST(SemaphoreTest, ReleaseOfThreeLetsThreeWaitersThrough) {
  Semaphore semaphore(0, 10);
  std::atomic<int> through{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (semaphore.Wait(5000)) ++through;
    });
  std::this_thread::sleep_for(20ms);  // most waiters are blocked by now; either way all pass
  semaphore.Release(3);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(through.load(), 3);
  // Shows that the three waiters used up exactly what was released, with no unit left over.
  EXPECT_FALSE(semaphore.Wait(0));
}

TEST(SemaphoreTest, ANegativeCountCannotBeCreated) {
  try {
    Semaphore semaphore(-1, 1);
    FAIL() << "created";
  } catch (const SemaphoreError& e) {
    EXPECT_EQ(e.GetReason(), SemaphoreError::CreateFailed);
    EXPECT_STREQ(e.Context()->ErrorClassName(), "fabric::threading::SemaphoreError");
    EXPECT_EQ(e.Context()->ErrorCode(), 3u);
  }
}

}  // namespace
}  // namespace threading
}  // namespace fabric
