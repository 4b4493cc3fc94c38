/*
 * Waits on a condition variable while keeping the mutex's owner record in step, and aborts on
 * re-locking. Callers must hold the mutex on entry and hold it again on return.
 */
#include "common_files/mutex.h"

#include <cstdio>
#include <cstdlib>

namespace CommonFiles {

void Mutex::Reentered() {
  std::fputs("CommonFiles::Mutex locked again by the thread that holds it\n", stderr);
  std::abort();
}

void CondVar::Wait(Mutex& mutex) {
  // Adopts the lock already held; release() later stops the destructor from unlocking it.
  std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
  mutex.owner_.store(Mutex::kNoOwner, std::memory_order_relaxed);
  cv_.wait(lock);
  mutex.owner_.store(::pthread_self(), std::memory_order_relaxed);
  lock.release();
}

bool CondVar::WaitUntil(Mutex& mutex, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
  mutex.owner_.store(Mutex::kNoOwner, std::memory_order_relaxed);
  // A spurious wakeup also gives true, so callers must recheck their condition.
  const bool woken = cv_.wait_until(lock, deadline) == std::cv_status::no_timeout;
  mutex.owner_.store(::pthread_self(), std::memory_order_relaxed);
  lock.release();
  return woken;
}

}  // namespace CommonFiles
