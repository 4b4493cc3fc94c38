/*
 * Runs a process-local lock on a pthread mutex. LocalMutex forwards each call to its Impl, which
 * turns a nonzero return code into a MutexError carrying that code. ScopedLock goes through the
 * same public calls, locking on construction and unlocking on destruction.
 */
#include "fabric/threading/local_mutex.h"

#include <pthread.h>

#include <cerrno>

namespace fabric {
namespace threading {

MutexError::MutexError(Reason reason, int system_error, const char* file, std::uint32_t line,
                       const Error* inner)
    : Error(ErrorContextPtr(new ErrorContext(ErrorTraits<MutexError>::ClassName(),
                                             ErrorTraits<MutexError>::Subsystem(),
                                             static_cast<std::uint32_t>(reason), file, line)),
            inner),
      reason_(reason),
      system_error_(system_error) {}

class LocalMutex::Impl {
 public:
  Impl() {
    // Pthread calls return their error number instead of setting errno, so `rc` is what goes into
    // the exception.
    int rc = ::pthread_mutex_init(&mutex_, nullptr);
    if (rc != 0) throw MutexError(MutexError::InitFailed, rc, __FILE__, __LINE__);
  }
  ~Impl() { ::pthread_mutex_destroy(&mutex_); }

  void Lock() {
    int rc = ::pthread_mutex_lock(&mutex_);
    if (rc != 0) throw MutexError(MutexError::OperationFailed, rc, __FILE__, __LINE__);
  }
  void Unlock() {
    int rc = ::pthread_mutex_unlock(&mutex_);
    if (rc != 0) throw MutexError(MutexError::OperationFailed, rc, __FILE__, __LINE__);
  }
  bool TryLock() {
    int rc = ::pthread_mutex_trylock(&mutex_);
    if (rc == 0) return true;
    // EBUSY only means the mutex is held, an ordinary outcome for a try-lock, so it becomes false
    // rather than an exception.
    if (rc == EBUSY) return false;
    throw MutexError(MutexError::OperationFailed, rc, __FILE__, __LINE__);
  }

 private:
  pthread_mutex_t mutex_;
};

LocalMutex::LocalMutex(unsigned) : impl_(std::make_unique<Impl>()) {}
LocalMutex::~LocalMutex() = default;

void LocalMutex::Lock() { impl_->Lock(); }
void LocalMutex::Unlock() { impl_->Unlock(); }
bool LocalMutex::TryLock() { return impl_->TryLock(); }

// If Lock throws, the constructor does not complete and the destructor never runs, so a mutex that
// was not taken is not unlocked.
LocalMutex::ScopedLock::ScopedLock(LocalMutex& mutex) : mutex_(&mutex) { mutex_->Lock(); }

LocalMutex::ScopedLock::~ScopedLock() {
  try {
    mutex_->Unlock();
  } catch (...) {
    // Unlocking a mutex this lock took cannot fail short of memory corruption,
    // and a destructor has nowhere to report it.
  }
}

}  // namespace threading
}  // namespace fabric
