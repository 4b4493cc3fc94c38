// The system's mutex: plain (never recursive), checked by clang's
// thread-safety analysis (common_files/thread_annotations.h), with a scoped
// lock that may be released and taken again, and a condition variable.
//
// A lock guards data, never a call out: what a holder must do outside (call
// a handler, send, wake someone) is taken off the shared state under the
// lock and done after releasing it, so a callback may come back into the
// object that called it. Where a locked method and an unlocked one share
// work, the shared part is a `_locked` helper that REQUIRES the lock.
//
// A thread that locks a Mutex it already holds is a bug, not a deadlock to
// hunt for: the process aborts at once, naming it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <pthread.h>

#include "common_files/thread_annotations.h"

namespace CommonFiles {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Aborts the process when the calling thread holds the mutex already.
  void lock() ACQUIRE() {
    if (HeldByThisThread()) Reentered();
    mutex_.lock();
    owner_.store(::pthread_self(), std::memory_order_relaxed);
  }
  void unlock() RELEASE() {
    owner_.store(kNoOwner, std::memory_order_relaxed);
    mutex_.unlock();
  }
  // True when taken; false when another thread holds it. Aborts as lock().
  bool try_lock() TRY_ACQUIRE(true) {
    if (HeldByThisThread()) Reentered();
    if (!mutex_.try_lock()) return false;
    owner_.store(::pthread_self(), std::memory_order_relaxed);
    return true;
  }
  // Whether the calling thread holds it (for assertions).
  bool HeldByThisThread() const {
    return owner_.load(std::memory_order_relaxed) == ::pthread_self();
  }

 private:
  friend class CondVar;
  [[noreturn]] static void Reentered();
  // No thread has this handle (glibc's handles are addresses).
  static constexpr pthread_t kNoOwner = 0;

  std::mutex mutex_;
  // The holder, or none; only the holder writes its own handle, so a thread
  // that reads its own handle here holds the mutex.
  std::atomic<pthread_t> owner_{kNoOwner};
};

// Holds a Mutex for a scope. unlock() and lock() release and take it again
// within the scope (each does nothing when the lock already is so); the
// destructor releases it only when held.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() RELEASE() {
    if (held_) mutex_.unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void lock() ACQUIRE() {
    if (held_) return;
    mutex_.lock();
    held_ = true;
  }
  void unlock() RELEASE() {
    if (!held_) return;
    held_ = false;
    mutex_.unlock();
  }
  bool locked() const { return held_; }

 private:
  Mutex& mutex_;
  bool held_ = true;
};

// A condition variable over a Mutex the caller holds. Waits may wake without
// a notification: callers wait in a loop on their own condition.
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  void Wait(Mutex& mutex) REQUIRES(mutex);
  // False when `deadline` passed first.
  bool WaitUntil(Mutex& mutex, std::chrono::steady_clock::time_point deadline) REQUIRES(mutex);
  bool WaitFor(Mutex& mutex, std::chrono::steady_clock::duration limit) REQUIRES(mutex) {
    return WaitUntil(mutex, std::chrono::steady_clock::now() + limit);
  }
  void Signal() { cv_.notify_one(); }
  void SignalAll() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

}  // namespace CommonFiles
