// POSIX mutexes of the common library and a scoped guard over any lockable.
//
// Failures of the POSIX calls are CommonFiles::Ipc::Exception with reason
// CallFailed and the error number the call returned; misuse of a guard is a
// plain CommonFiles::Exception.
#pragma once

#include <pthread.h>

#include "common_files/exception.h"
#include "common_files/thread_annotations.h"

namespace CommonFiles {
namespace Ipc {

// One pthread_mutexattr_t, initialised with a mutex type.
class CMutexAttr {
 public:
  // The POSIX mutex type value, passed through unchanged.
  enum MutexType : int {
    Default = PTHREAD_MUTEX_DEFAULT,
    Normal = PTHREAD_MUTEX_NORMAL,
    Recursive = PTHREAD_MUTEX_RECURSIVE,
    ErrorCheck = PTHREAD_MUTEX_ERRORCHECK,
  };

  // Throws Ipc::Exception "pthread_mutexattr_init failed" or
  // "pthread_mutexattr_settype failed" (an unknown type is refused there).
  explicit CMutexAttr(MutexType type);
  ~CMutexAttr();
  CMutexAttr(const CMutexAttr&) = delete;
  CMutexAttr& operator=(const CMutexAttr&) = delete;

  operator pthread_mutexattr_t*() { return &attr_; }

 private:
  pthread_mutexattr_t attr_;
};

class CAPABILITY("mutex") CMutex {
 public:
  // Throws what CMutexAttr throws, or Ipc::Exception "pthread_mutex_init failed".
  explicit CMutex(CMutexAttr::MutexType type);
  ~CMutex();
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;

  // Throw Ipc::Exception "pthread_mutex_lock failed" / "pthread_mutex_unlock
  // failed" (an error-checking mutex reports relocking and foreign unlocking).
  void Lock() const ACQUIRE();
  void Unlock() const RELEASE();

 private:
  CMutexAttr attr_;
  mutable pthread_mutex_t mutex_;
};

// Holds a lockable (anything with Lock() and Unlock()) locked for a scope and
// allows unlocking and relocking within it. Not copyable.
template <class Lockable>
class SCOPED_CAPABILITY CGuard {
 public:
  // Locks; a failure to lock leaves the constructor.
  explicit CGuard(const Lockable& lockable) ACQUIRE(lockable) : lockable_(lockable), locked_(true) {
    lockable_.Lock();
  }
  // Unlocks when locked; a failing unlock is swallowed, a destructor has
  // nowhere to report it.
  ~CGuard() RELEASE() {
    if (!locked_) return;
    try {
      lockable_.Unlock();
    } catch (...) {
    }
  }
  CGuard(const CGuard&) = delete;
  CGuard& operator=(const CGuard&) = delete;

  // Throws CommonFiles::Exception "Guard is already locked" when locked.
  void Lock() ACQUIRE() {
    if (locked_) CF_THROW(::CommonFiles::Exception, "Guard is already locked");
    lockable_.Lock();
    locked_ = true;
  }
  // Throws CommonFiles::Exception "Guard is not locked" when not locked; when
  // the unlock itself fails the guard still counts as locked.
  void Unlock() RELEASE() {
    if (!locked_) CF_THROW(::CommonFiles::Exception, "Guard is not locked");
    lockable_.Unlock();
    locked_ = false;
  }

  bool IsLocked() const { return locked_; }

 private:
  const Lockable& lockable_;
  bool locked_;
};

}  // namespace Ipc
}  // namespace CommonFiles
