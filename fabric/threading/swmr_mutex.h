// A single-writer, multi-reader lock that prefers writers: a reader that comes
// while a writer holds the lock or waits for it queues behind the writer, and
// a freed lock goes to one waiting writer before any waiting reader; readers
// held back enter together.
#pragma once

#include <memory>

#include "common_files/thread_annotations.h"

namespace fabric {
namespace threading {

namespace testing {
class SWMRMutexProbe;
}

class CAPABILITY("mutex") SWMRMutex {
 public:
  // Throws what the guard's mutex and the semaphores throw when they cannot be
  // made (MutexError, SemaphoreError).
  SWMRMutex();
  ~SWMRMutex();
  SWMRMutex(const SWMRMutex&) = delete;
  SWMRMutex& operator=(const SWMRMutex&) = delete;

  // Not re-entrant: a thread that holds the lock in either mode and asks for
  // it again may deadlock. MutexError and SemaphoreError pass to the caller.
  void LockReadOnly() ACQUIRE_SHARED();
  void LockExclusive() ACQUIRE();
  // Releases the one lock, of either kind, that this holder took.
  void Unlock() RELEASE_GENERIC();

  class SCOPED_CAPABILITY ScopedReadLock {
   public:
    explicit ScopedReadLock(SWMRMutex& mutex) ACQUIRE_SHARED(mutex) : mutex_(mutex) {
      mutex_.LockReadOnly();
    }
    ~ScopedReadLock() RELEASE() { mutex_.Unlock(); }
    ScopedReadLock(const ScopedReadLock&) = delete;
    ScopedReadLock& operator=(const ScopedReadLock&) = delete;

   private:
    SWMRMutex& mutex_;
  };

  class SCOPED_CAPABILITY ScopedWriteLock {
   public:
    explicit ScopedWriteLock(SWMRMutex& mutex) ACQUIRE(mutex) : mutex_(mutex) {
      mutex_.LockExclusive();
    }
    ~ScopedWriteLock() RELEASE() { mutex_.Unlock(); }
    ScopedWriteLock(const ScopedWriteLock&) = delete;
    ScopedWriteLock& operator=(const ScopedWriteLock&) = delete;

   private:
    SWMRMutex& mutex_;
  };

 private:
  // Tests read the lock's state through the probe of the testing library.
  friend class testing::SWMRMutexProbe;
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace threading
}  // namespace fabric
