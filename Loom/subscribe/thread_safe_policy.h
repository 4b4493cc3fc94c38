// Locking policies of the subscription framework.
#pragma once

#include "common_files/mutex.h"

namespace Loom::Subscribe {

template <class Mutex>
class ThreadSafePolicy;

// One mutex per process, shared by every subscriber. A policy object holds
// it for its lifetime: a subscriber takes one per public operation and calls
// only its storages and receivers under it, never a caller's callback, so
// nothing under it comes back into a subscriber.
template <>
class SCOPED_CAPABILITY ThreadSafePolicy<CommonFiles::Mutex> {
 public:
  ThreadSafePolicy() ACQUIRE(ProcessMutex()) { ProcessMutex().lock(); }
  ~ThreadSafePolicy() RELEASE() { ProcessMutex().unlock(); }
  ThreadSafePolicy(const ThreadSafePolicy&) = delete;
  ThreadSafePolicy& operator=(const ThreadSafePolicy&) = delete;

  static CommonFiles::Mutex& ProcessMutex() {
    static CommonFiles::Mutex mutex;
    return mutex;
  }
};

}  // namespace Loom::Subscribe
