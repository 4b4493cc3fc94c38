#include "fabric/threading/swmr_mutex.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fabric/threading/testing/swmr_mutex_probe.h"

namespace fabric {
namespace threading {
namespace {

using namespace std::chrono_literals;
using Probe = testing::SWMRMutexProbe;

// Polls `done` until it holds or five seconds pass; says what it waited for.
::testing::AssertionResult AwaitState(const std::function<bool()>& done, const char* what) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return ::testing::AssertionFailure() << "timed out waiting for " << what;
    std::this_thread::sleep_for(1ms);
  }
  return ::testing::AssertionSuccess();
}

// Three readers hold the lock and a writer waits: new readers queue behind
// the writer, the writer enters when the three leave, and the queued readers
// enter together after it.
TEST(SWMRMutexTest, WritersArePreferredAndHeldReadersEnterTogether) {
  SWMRMutex mutex;
  for (int i = 0; i < 3; ++i) mutex.LockReadOnly();
  EXPECT_EQ(Probe::StateOf(mutex).active, 3);

  std::atomic<int> writer_in{0};
  std::thread writer([&] {
    mutex.LockExclusive();
    writer_in = 1;
    EXPECT_EQ(Probe::StateOf(mutex).active, -1);
    // The late readers queued before the writer came in: they stay queued
    // while it holds the lock.
    EXPECT_EQ(Probe::StateOf(mutex).waiting_readers, 2);
    writer_in = 2;
    mutex.Unlock();
  });
  ASSERT_TRUE(AwaitState([&] { return Probe::StateOf(mutex).waiting_writers == 1; }, "the writer to queue"));

  std::atomic<int> readers_in{0};
  std::atomic<bool> reader_saw_writer{false};
  std::vector<std::thread> late_readers;
  for (int i = 0; i < 2; ++i)
    late_readers.emplace_back([&] {
      mutex.LockReadOnly();
      if (writer_in != 2) reader_saw_writer = true;
      ++readers_in;
      ASSERT_TRUE(AwaitState([&] { return readers_in == 2; }, "both late readers inside at once"));
      mutex.Unlock();
    });
  ASSERT_TRUE(AwaitState([&] { return Probe::StateOf(mutex).waiting_readers == 2; }, "the late readers to queue"));
  EXPECT_EQ(writer_in.load(), 0);

  for (int i = 0; i < 3; ++i) mutex.Unlock();
  writer.join();
  for (auto& t : late_readers) t.join();
  EXPECT_FALSE(reader_saw_writer.load());
  const Probe::State end = Probe::StateOf(mutex);
  EXPECT_EQ(end.active, 0);
  EXPECT_EQ(end.waiting_writers, 0);
  EXPECT_EQ(end.waiting_readers, 0);
}

TEST(SWMRMutexTest, WritersExcludeEveryoneUnderLoad) {
  SWMRMutex mutex;
  int shared = 0;  // written only under the write lock
  std::atomic<int> inside_writers{0};
  std::atomic<bool> overlap{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        if (t % 2 == 0) {
          SWMRMutex::ScopedWriteLock lock(mutex);
          if (++inside_writers != 1) overlap = true;
          ++shared;
          --inside_writers;
        } else {
          SWMRMutex::ScopedReadLock lock(mutex);
          if (inside_writers != 0) overlap = true;
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlap.load());
  EXPECT_EQ(shared, 3 * 2000);
  EXPECT_EQ(Probe::StateOf(mutex).active, 0);
}

}  // namespace
}  // namespace threading
}  // namespace fabric
