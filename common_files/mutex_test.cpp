#include "common_files/mutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace CommonFiles {
namespace {

TEST(MutexLockTest, ReleasesAndRetakesWithinItsScope) {
  Mutex mutex;
  {
    MutexLock guard(mutex);
    EXPECT_TRUE(guard.locked());
    EXPECT_TRUE(mutex.HeldByThisThread());
    guard.unlock();
    guard.unlock();  // already released: nothing happens
    EXPECT_FALSE(guard.locked());
    EXPECT_FALSE(mutex.HeldByThisThread());
    // Released for real: another thread can take it meanwhile.
    std::thread other([&] {
      EXPECT_TRUE(mutex.try_lock());
      mutex.unlock();
    });
    other.join();
    guard.lock();
    guard.lock();  // already held: nothing happens
    EXPECT_TRUE(mutex.HeldByThisThread());
  }
  // The destructor released it once.
  EXPECT_TRUE(mutex.try_lock());
  mutex.unlock();
}

TEST(MutexLockTest, ADestructorAfterUnlockLeavesTheMutexFree) {
  Mutex mutex;
  {
    MutexLock guard(mutex);
    guard.unlock();
  }
  EXPECT_TRUE(mutex.try_lock());
  mutex.unlock();
}

TEST(MutexTest, TryLockFailsWhileAnotherThreadHoldsIt) {
  Mutex mutex;
  MutexLock guard(mutex);
  bool taken = true;
  std::thread other([&] { taken = mutex.try_lock(); });
  other.join();
  EXPECT_FALSE(taken);
}

// A lock taken again by its holder is a bug in the caller: it stops the
// process with a message instead of deadlocking.
TEST(MutexDeathTest, TheHolderLockingAgainAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Mutex mutex;
        MutexLock outer(mutex);
        MutexLock inner(mutex);
      },
      "locked again by the thread that holds it");
  EXPECT_DEATH(
      {
        Mutex mutex;
        MutexLock outer(mutex);
        (void)mutex.try_lock();
      },
      "locked again by the thread that holds it");
}

TEST(CondVarTest, WaitUntilReturnsFalseAtTheDeadlineWithTheMutexHeld) {
  Mutex mutex;
  CondVar changed;
  MutexLock guard(mutex);
  EXPECT_FALSE(changed.WaitUntil(mutex, std::chrono::steady_clock::now()));
  EXPECT_TRUE(mutex.HeldByThisThread());
}

TEST(CondVarTest, AWaiterSeesWhatTheSignallerChanged) {
  Mutex mutex;
  CondVar changed;
  bool ready = false;
  std::thread signaller([&] {
    MutexLock guard(mutex);
    ready = true;
    changed.SignalAll();
  });
  {
    MutexLock guard(mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ready && changed.WaitUntil(mutex, deadline)) {
    }
    EXPECT_TRUE(ready) << "waited 30 s for the other thread's change";
    EXPECT_TRUE(mutex.HeldByThisThread());
  }
  signaller.join();
}

}  // namespace
}  // namespace CommonFiles
