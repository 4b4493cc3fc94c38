#include "common_files/ipc_mutex.h"

#include <cerrno>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace CommonFiles {
namespace Ipc {
namespace {

// Runs `action`, which must throw Ipc::Exception, and checks its description
// ("<text>:<strerror>:<number>"), error number and reason.
template <class Action>
void ExpectIpcFailure(Action action, const std::string& text, int error) {
  try {
    action();
    ADD_FAILURE() << "no exception, expected " << text;
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.Description()),
              text + ":" + Util::GetErrnoMsg(error) + ":" + std::to_string(error));
    EXPECT_EQ(e.ErrorNumber(), error);
    EXPECT_EQ(e.Reason(), ExceptionReason::CallFailed);
    EXPECT_STREQ(e.File(), "common_files/ipc_mutex.cpp");
    EXPECT_FALSE(e.Backtrace().empty());
  }
}

TEST(CMutexTest, UnknownTypeIsRefusedBySettype) {
  const auto bad = static_cast<CMutexAttr::MutexType>(42);
  ExpectIpcFailure([&] { CMutexAttr attr(bad); }, "pthread_mutexattr_settype failed", EINVAL);
  ExpectIpcFailure([&] { CMutex mutex(bad); }, "pthread_mutexattr_settype failed", EINVAL);
}

TEST(CMutexTest, ErrorCheckingMutexReportsRelockAndForeignUnlock) {
  CMutex mutex(CMutexAttr::ErrorCheck);
  ExpectIpcFailure([&] { mutex.Unlock(); }, "pthread_mutex_unlock failed", EPERM);
  mutex.Lock();
  ExpectIpcFailure([&] { mutex.Lock(); }, "pthread_mutex_lock failed", EDEADLK);
  mutex.Unlock();
}

TEST(CMutexTest, RecursiveMutexRelocksAndIsFreeAfterAsManyUnlocks) {
  CMutex mutex(CMutexAttr::Recursive);
  mutex.Lock();
  mutex.Lock();
  mutex.Unlock();
  mutex.Unlock();
  // Another thread can take it now; with a lock left over it would block.
  std::thread([&] {
    mutex.Lock();
    mutex.Unlock();
  }).join();
}

// A lockable that counts calls and fails on demand, to drive the guard's own
// bookkeeping.
struct FakeLockable {
  mutable int locks = 0;
  mutable int unlocks = 0;
  mutable bool fail_lock = false;
  mutable bool fail_unlock = false;
  void Lock() const {
    if (fail_lock) throw std::runtime_error("lock");
    ++locks;
  }
  void Unlock() const {
    if (fail_unlock) throw std::runtime_error("unlock");
    ++unlocks;
  }
};

void ExpectGuardMisuse(CGuard<FakeLockable>& guard, bool lock, const std::string& text) {
  try {
    lock ? guard.Lock() : guard.Unlock();
    ADD_FAILURE() << "no exception, expected " << text;
  } catch (const Ipc::Exception&) {
    ADD_FAILURE() << "misuse must be a plain CommonFiles::Exception";
  } catch (const CommonFiles::Exception& e) {
    EXPECT_EQ(std::string(e.Description()), text);
  }
}

TEST(CGuardTest, LockAndUnlockTrackTheFlag) {
  FakeLockable lockable;
  {
    CGuard<FakeLockable> guard(lockable);
    EXPECT_TRUE(guard.IsLocked());
    ExpectGuardMisuse(guard, true, "Guard is already locked");
    guard.Unlock();
    ExpectGuardMisuse(guard, false, "Guard is not locked");
    guard.Lock();
    guard.Unlock();
  }
  // Nothing more at destruction: the guard was unlocked.
  EXPECT_EQ(lockable.locks, 2);
  EXPECT_EQ(lockable.unlocks, 2);
}

TEST(CGuardTest, FailingUnlockKeepsGuardLockedAndDestructorSwallowsIt) {
  FakeLockable lockable;
  {
    CGuard<FakeLockable> guard(lockable);
    lockable.fail_unlock = true;
    EXPECT_THROW(guard.Unlock(), std::runtime_error);
    EXPECT_TRUE(guard.IsLocked());
    ExpectGuardMisuse(guard, true, "Guard is already locked");
    // Leaving the scope unlocks again, fails again and must not throw.
  }
  EXPECT_EQ(lockable.unlocks, 0);
}

TEST(CGuardTest, FailingLockLeavesConstructor) {
  FakeLockable lockable;
  lockable.fail_lock = true;
  EXPECT_THROW(CGuard<FakeLockable> guard(lockable), std::runtime_error);
  EXPECT_EQ(lockable.unlocks, 0);
}

TEST(CGuardTest, OverRealMutexes) {
  CMutex mutex(CMutexAttr::ErrorCheck);
  {
    CGuard<CMutex> guard(mutex);
    // A second guard on the same thread: the error-checking mutex refuses.
    EXPECT_THROW(CGuard<CMutex> again(mutex), Ipc::Exception);
    // Unlocked behind the guard's back: its destructor's unlock fails (EPERM)
    // and is swallowed.
    mutex.Unlock();
  }
  mutex.Lock();  // free again
  mutex.Unlock();
}

}  // namespace
}  // namespace Ipc
}  // namespace CommonFiles
