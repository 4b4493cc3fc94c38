#include "libnet/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "libnet/lock.h"

namespace Net {
namespace {

TEST(NetErrorTest, MessageAndNumber) {
  Error plain("boom");
  EXPECT_STREQ(plain.what(), "boom");
  EXPECT_EQ(plain.ErrorNumber(), 0);
  Error numbered("refused", ECONNREFUSED);
  EXPECT_EQ(numbered.ErrorNumber(), ECONNREFUSED);

  EXPECT_EQ(errno_str(ECONNREFUSED), std::string(strerror(ECONNREFUSED)));
  EXPECT_EQ(errno_str(EPIPE), "Broken pipe");
}

// Counts calls so the guard's bookkeeping shows.
struct CountingLock {
  int locks = 0;
  int unlocks = 0;
  void lock() { ++locks; }
  void unlock() { ++unlocks; }
};

TEST(LockerTest, UnlocksInTheDestructorOnlyWhileHolding) {
  CountingLock l;
  {
    Locker<CountingLock> guard(l);
    EXPECT_TRUE(guard.locked());
    guard.unlock();
    guard.unlock();  // already released: nothing happens
    EXPECT_FALSE(guard.locked());
  }
  EXPECT_EQ(l.locks, 1);
  EXPECT_EQ(l.unlocks, 1);

  {
    Locker<CountingLock> guard(l);
    guard.unlock();
    guard.lock();
  }
  EXPECT_EQ(l.locks, 3);
  EXPECT_EQ(l.unlocks, 3);
}

TEST(LockerTest, TheLibraryLockIsRecursive) {
  Lock<true> lock;
  Locker<Lock<true>> outer(lock);
  {
    Locker<Lock<true>> inner(lock);  // same thread: no deadlock
  }
  outer.unlock();
  outer.lock();
}

}  // namespace
}  // namespace Net
