// The recursive lock of the protocol's client and server objects: callbacks
// running under it may call back into the object that holds it.
#pragma once

#include "common_files/ipc_mutex.h"

namespace Loom {
namespace protocol {

template <bool Recursive = true>
class Lock {
 public:
  Lock()
      : mutex_(Recursive ? CommonFiles::Ipc::CMutexAttr::Recursive
                         : CommonFiles::Ipc::CMutexAttr::ErrorCheck) {}
  void lock() const { mutex_.Lock(); }
  void unlock() const { mutex_.Unlock(); }

 private:
  CommonFiles::Ipc::CMutex mutex_;
};

template <bool Recursive = true>
class Locker {
 public:
  explicit Locker(const Lock<Recursive>& lock) : lock_(&lock), held_(true) { lock_->lock(); }
  ~Locker() {
    if (!held_) return;
    try {
      lock_->unlock();
    } catch (...) {
      // A thread unlocking a recursive mutex it holds cannot fail.
    }
  }
  Locker(const Locker&) = delete;
  Locker& operator=(const Locker&) = delete;

  void unlock() {
    held_ = false;
    lock_->unlock();
  }

 private:
  const Lock<Recursive>* lock_;
  bool held_;
};

}  // namespace protocol
}  // namespace Loom
