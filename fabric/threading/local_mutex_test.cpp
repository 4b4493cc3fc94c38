/*
 * Checks the context and text that MutexError builds, then the locking itself with real threads.
 * The lock tests join their threads before reading the plain locals those threads wrote, so the
 * results need no atomics.
 */
#include "fabric/threading/local_mutex.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace fabric {
namespace threading {
namespace {

TEST(MutexErrorTest, ContextCarriesClassNameAndReason) {
  MutexError init(MutexError::InitFailed, 12, "m.cpp", 40);
  EXPECT_STREQ(init.Context()->ErrorClassName(), "fabric::threading::MutexError");
  EXPECT_EQ(init.Context()->ErrorSubsystem(), 0);
  EXPECT_EQ(init.Context()->ErrorCode(), 3u);
  EXPECT_TRUE(init.Context()->Description().empty());
  EXPECT_EQ(init.SystemError(), 12);
  EXPECT_STREQ(init.what(),
               "fabric::threading::MutexError occured at m.cpp(40). Subsystem: 0x0. Code: 0x3.");

  // OperationFailed has the value 0, so this covers an error whose code is zero, read below
  // through the base class as well.
  MutexError lock(MutexError::OperationFailed, 22, "m.cpp", 41);
  EXPECT_EQ(lock.MakeKnowledgeBaseId(), "B0X0X");
  const Error& as_error = lock;
  EXPECT_EQ(as_error.Context()->ErrorCode(), 0u);
}

TEST(LocalMutexTest, TryLockFailsWhileAnotherThreadHoldsIt) {
  LocalMutex mutex(0);
  {
    LocalMutex::ScopedLock lock(mutex);
    // Starts as true so that the false expected below can only come from TryLock having run and
    // been refused.
    bool taken = true;
    std::thread([&] { taken = mutex.TryLock(); }).join();
    EXPECT_FALSE(taken);
  }
  // Released by the scoped lock: free for anyone.
  bool taken = false;
  std::thread([&] {
    taken = mutex.TryLock();
    // The thread that took the mutex must also release it, and the mutex must be free before it is
    // destroyed.
    if (taken) mutex.Unlock();
  }).join();
  EXPECT_TRUE(taken);
}

TEST(LocalMutexTest, ScopedLockSerialisesThreads) {
  LocalMutex mutex;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        LocalMutex::ScopedLock lock(mutex);
        // A plain increment is a read and a write, so without the lock two threads could lose
        // updates; 4 threads times 10000 rounds must give exactly 40000.
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
}

}  // namespace
}  // namespace threading
}  // namespace fabric
