// Counting semaphores private to the process, and the wait-object interfaces
// they implement. The reader-writer lock (swmr_mutex.h) is built on them.
#pragma once

#include <cstdint>

#include "fabric/error/error.h"

namespace fabric {
namespace threading {

// Context: class name "fabric::threading::SemaphoreError", subsystem 0, the
// reason as code, no description.
class SemaphoreError : public Error {
 public:
  enum Reason {
    WaitFailed = 0,
    CreateFailed = 3,
    ReleaseFailed = 6,
  };

  // `system_error` is the errno of the failing call (kept beside the context).
  SemaphoreError(Reason reason, int system_error, const char* file, std::uint32_t line,
                 const Error* inner = nullptr);

  Reason GetReason() const { return reason_; }
  int SystemError() const { return system_error_; }

 private:
  Reason reason_;
  int system_error_;
};

// Something a thread can wait for.
class IWaitObject {
 public:
  virtual ~IWaitObject() = default;
  // Waits at most `milliseconds` from the call; true when the object was
  // acquired, false when the time ran out.
  virtual bool Wait(unsigned long milliseconds) const = 0;
  virtual void WaitInfinitely() const = 0;
};

class ISemaphore : public IWaitObject {
 public:
  // Raises the count by `count`; returns the count afterwards.
  virtual int Release(int count) = 0;
};

// The platform object behind a wait object.
class IWaitExtendedSupport {
 public:
  virtual ~IWaitExtendedSupport() = default;
};

class IWaitExtendedSupportProvider {
 public:
  virtual ~IWaitExtendedSupportProvider() = default;
  virtual IWaitExtendedSupport* GetWaitExtendedSupport() const = 0;
};

// A POSIX unnamed semaphore private to the process. Every operation may be
// called from any thread. A wait interrupted by a signal handler is resumed
// (a timed one keeps its original deadline).
class Semaphore : public ISemaphore, public IWaitExtendedSupportProvider {
 public:
  class Impl;

  // Throws SemaphoreError CreateFailed. `maximum` is accepted and not
  // enforced.
  Semaphore(int initial, int maximum);
  // Adopts `impl` (not null), which the semaphore then owns.
  explicit Semaphore(Impl* impl);
  ~Semaphore() override;
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Throw SemaphoreError WaitFailed.
  bool Wait(unsigned long milliseconds) const override;
  void WaitInfinitely() const override;
  // Wakes up to `count` waiters. Throws SemaphoreError ReleaseFailed (for
  // instance when the count would pass the platform's maximum).
  int Release(int count) override;
  IWaitExtendedSupport* GetWaitExtendedSupport() const override;

 private:
  Impl* impl_;
};

}  // namespace threading

template <>
struct ErrorTraits<threading::SemaphoreError> {
  static const char* ClassName() { return "fabric::threading::SemaphoreError"; }
  static std::uint16_t Subsystem() { return 0; }
};

}  // namespace fabric
