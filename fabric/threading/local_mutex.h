// A plain (non-recursive) process-local mutex with a scoped lock, and the
// error its failures raise.
#pragma once

#include <cstdint>
#include <memory>

#include "common_files/thread_annotations.h"
#include "fabric/error/error.h"

namespace fabric {
namespace threading {

// Context: class name "fabric::threading::MutexError", subsystem 0, the
// reason as code, no description.
class MutexError : public Error {
 public:
  enum Reason {
    OperationFailed = 0,  // lock, try-lock or unlock
    InitFailed = 3,
  };

  // `system_error` is the number the failing call returned (kept beside the
  // context, not in it).
  MutexError(Reason reason, int system_error, const char* file, std::uint32_t line,
             const Error* inner = nullptr);

  Reason GetReason() const { return reason_; }
  int SystemError() const { return system_error_; }

 private:
  Reason reason_;
  int system_error_;
};

class CAPABILITY("mutex") LocalMutex {
 public:
  // The argument has no effect. Throws MutexError InitFailed.
  explicit LocalMutex(unsigned flags = 0);
  ~LocalMutex();
  LocalMutex(const LocalMutex&) = delete;
  LocalMutex& operator=(const LocalMutex&) = delete;

  // Throw MutexError OperationFailed. Locking a mutex this thread holds
  // deadlocks: the mutex is not recursive.
  void Lock() ACQUIRE();
  void Unlock() RELEASE();
  // True when the lock was taken, false when another holder has it. Throws
  // MutexError OperationFailed for any other failure.
  bool TryLock() TRY_ACQUIRE(true);

  class SCOPED_CAPABILITY ScopedLock {
   public:
    explicit ScopedLock(LocalMutex& mutex) ACQUIRE(mutex);
    ~ScopedLock() RELEASE();
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

   private:
    LocalMutex* mutex_;
  };

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace threading

template <>
struct ErrorTraits<threading::MutexError> {
  static const char* ClassName() { return "fabric::threading::MutexError"; }
  static std::uint16_t Subsystem() { return 0; }
};

}  // namespace fabric
