#include "fabric/threading/semaphore.h"

#include <pthread.h>
#include <signal.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace fabric {
namespace threading {
namespace {

using namespace std::chrono_literals;

// Whether thread `tid` of this process is asleep in the kernel (state S in
// /proc/self/task/<tid>/stat): a waiter blocked on the semaphore.
bool Asleep(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto name_end = text.rfind(')');
  return name_end != std::string::npos && name_end + 2 < text.size() && text[name_end + 2] == 'S';
}

// Polls `done` until it holds or ten seconds pass.
::testing::AssertionResult WaitFor(const std::function<bool()>& done, const char* what) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return ::testing::AssertionFailure() << "timed out waiting for " << what;
    std::this_thread::sleep_for(1ms);
  }
  return ::testing::AssertionSuccess();
}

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
  std::atomic<pid_t> tids[3] = {0, 0, 0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&, i] {
      tids[i] = ::gettid();
      if (semaphore.Wait(5000)) ++through;
    });
  // Released only once all three are blocked in their waits.
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const auto& tid : tids)
          if (tid == 0 || !Asleep(tid)) return false;
        return true;
      },
      "the three waiters to block"));
  semaphore.Release(3);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(through.load(), 3);
  EXPECT_FALSE(semaphore.Wait(0));
}

std::atomic<int> interrupts{0};
void Interrupt(int) { ++interrupts; }

// The supervisor's processes install handlers without SA_RESTART: a signal
// that lands in a wait must not fail it (trace locking rides on these waits).
TEST(SemaphoreTest, ASignalDuringAWaitDoesNotFailIt) {
  struct sigaction action {}, previous {};
  action.sa_handler = &Interrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGUSR1, &action, &previous);
  Semaphore semaphore(0, 10);
  std::atomic<int> outcome{-1};
  std::atomic<pid_t> tid{0};
  std::atomic<int> stage{0};  // 1: in the unbounded wait, 2: in the bounded one
  std::thread waiter([&] {
    tid = ::gettid();
    stage = 1;
    try {
      semaphore.WaitInfinitely();
      stage = 2;
      outcome = semaphore.Wait(5000) ? 1 : 0;
    } catch (const SemaphoreError&) {
      outcome = 2;
    }
  });
  // Each signal lands while the waiter is blocked, and is handled before
  // the next one.
  const auto interrupt_at = [&](int at_stage) {
    for (int i = 0; i < 5; ++i) {
      const int before = interrupts;
      if (!WaitFor([&] { return stage == at_stage && Asleep(tid); }, "the waiter to block"))
        return false;
      ::pthread_kill(waiter.native_handle(), SIGUSR1);
      if (!WaitFor([&] { return interrupts == before + 1; }, "the signal to be handled"))
        return false;
    }
    return true;
  };
  EXPECT_TRUE(interrupt_at(1));
  semaphore.Release(1);
  EXPECT_TRUE(interrupt_at(2));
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
