/*
 * Wraps the pthread mutex calls and turns their failures into exceptions. These calls return the
 * error number instead of setting errno, so rc is what each exception carries.
 */
#include "common_files/ipc_mutex.h"

namespace CommonFiles {
namespace Ipc {

CMutexAttr::CMutexAttr(MutexType type) {
  int rc = ::pthread_mutexattr_init(&attr_);
  if (rc != 0) CF_THROW(Exception, "pthread_mutexattr_init failed", rc);
  rc = ::pthread_mutexattr_settype(&attr_, type);
  if (rc != 0) {
    // The destructor does not run for a constructor that throws.
    ::pthread_mutexattr_destroy(&attr_);
    CF_THROW(Exception, "pthread_mutexattr_settype failed", rc);
  }
}

CMutexAttr::~CMutexAttr() { ::pthread_mutexattr_destroy(&attr_); }

CMutex::CMutex(CMutexAttr::MutexType type) : attr_(type) {
  // attr_ is declared before mutex_ and so is ready here, converting itself to the pointer the
  // call wants. If this throws, attr_ is still destroyed as a finished member.
  int rc = ::pthread_mutex_init(&mutex_, attr_);
  if (rc != 0) CF_THROW(Exception, "pthread_mutex_init failed", rc);
}

CMutex::~CMutex() { ::pthread_mutex_destroy(&mutex_); }

void CMutex::Lock() const {
  int rc = ::pthread_mutex_lock(&mutex_);
  if (rc != 0) CF_THROW(Exception, "pthread_mutex_lock failed", rc);
}

void CMutex::Unlock() const {
  int rc = ::pthread_mutex_unlock(&mutex_);
  if (rc != 0) CF_THROW(Exception, "pthread_mutex_unlock failed", rc);
}

}  // namespace Ipc
}  // namespace CommonFiles
