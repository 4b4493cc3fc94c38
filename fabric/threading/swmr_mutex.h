// A single-writer, multi-reader lock that prefers writers: a reader that comes
// while a writer holds the lock or waits for it queues behind the writer, and
// a freed lock goes to one waiting writer before any waiting reader; readers
// held back enter together.
#pragma once

#include <memory>

namespace fabric {
namespace threading {

class SWMRMutex {
 public:
  // Throws what the guard's mutex and the semaphores throw when they cannot be
  // made (MutexError, SemaphoreError).
  SWMRMutex();
  ~SWMRMutex();
  SWMRMutex(const SWMRMutex&) = delete;
  SWMRMutex& operator=(const SWMRMutex&) = delete;

  // Not re-entrant: a thread that holds the lock in either mode and asks for
  // it again may deadlock. MutexError and SemaphoreError pass to the caller.
  void LockReadOnly();
  void LockExclusive();
  // Releases the one lock, of either kind, that this holder took.
  void Unlock();

  class ScopedReadLock {
   public:
    explicit ScopedReadLock(SWMRMutex& mutex) : mutex_(mutex) { mutex_.LockReadOnly(); }
    ~ScopedReadLock() { mutex_.Unlock(); }
    ScopedReadLock(const ScopedReadLock&) = delete;
    ScopedReadLock& operator=(const ScopedReadLock&) = delete;

   private:
    SWMRMutex& mutex_;
  };

  class ScopedWriteLock {
   public:
    explicit ScopedWriteLock(SWMRMutex& mutex) : mutex_(mutex) { mutex_.LockExclusive(); }
    ~ScopedWriteLock() { mutex_.Unlock(); }
    ScopedWriteLock(const ScopedWriteLock&) = delete;
    ScopedWriteLock& operator=(const ScopedWriteLock&) = delete;

   private:
    SWMRMutex& mutex_;
  };

  // Tests only: the holders (a positive count of readers, -1 for a writer, 0
  // when free) and the waiting writers and readers, read under the guard.
  struct State {
    int active;
    int waiting_writers;
    int waiting_readers;
  };
  State StateForTest();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace threading
}  // namespace fabric
