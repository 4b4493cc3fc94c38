// Locking policies of the subscription framework.
#pragma once

#include "common_files/ipc_mutex.h"

namespace Loom::Subscribe {

template <class Mutex>
class ThreadSafePolicy;

// One recursive mutex per process, shared by every subscriber: a receiver or
// storage running under it may call back into a subscriber on the same
// thread. A policy object holds the mutex for its lifetime.
template <>
class ThreadSafePolicy<CommonFiles::Ipc::CMutex> {
 public:
  ThreadSafePolicy() : guard_(Mutex()) {}
  ThreadSafePolicy(const ThreadSafePolicy&) = delete;
  ThreadSafePolicy& operator=(const ThreadSafePolicy&) = delete;

 private:
  static const CommonFiles::Ipc::CMutex& Mutex() {
    static const CommonFiles::Ipc::CMutex m_mutex(CommonFiles::Ipc::CMutexAttr::Recursive);
    return m_mutex;
  }
  CommonFiles::Ipc::CGuard<CommonFiles::Ipc::CMutex> guard_;
};

}  // namespace Loom::Subscribe
