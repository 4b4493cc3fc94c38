#include "fabric/threading/semaphore.h"

#include <pthread.h>
#include <signal.h>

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
  EXPECT_FALSE(semaphore.Wait(0));
}

void Interrupt(int) {}

// The supervisor's processes install handlers without SA_RESTART: a signal
// that lands in a wait must not fail it (trace locking rides on these waits).
TEST(SemaphoreTest, ASignalDuringAWaitDoesNotFailIt) {
  struct sigaction action {}, previous {};
  action.sa_handler = &Interrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGUSR1, &action, &previous);
  Semaphore semaphore(0, 10);
  std::atomic<int> outcome{-1};
  std::thread waiter([&] {
    try {
      semaphore.WaitInfinitely();
      outcome = semaphore.Wait(5000) ? 1 : 0;
    } catch (const SemaphoreError&) {
      outcome = 2;
    }
  });
  std::this_thread::sleep_for(50ms);
  for (int i = 0; i < 5; ++i) {
    ::pthread_kill(waiter.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(10ms);
  }
  semaphore.Release(1);
  std::this_thread::sleep_for(20ms);
  ::pthread_kill(waiter.native_handle(), SIGUSR1);
  semaphore.Release(1);
  waiter.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(outcome.load(), 1) << "2: a signal failed the wait";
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
