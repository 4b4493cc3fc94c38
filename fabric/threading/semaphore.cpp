/*
 * Implements the counting semaphore on an unnamed POSIX one. Semaphore forwards to the Impl it
 * owns, which retries waits that a signal interrupts and turns other failures into SemaphoreError
 * with the errno. The count lives wholly in the sem_t, so a release made before a wait is kept for
 * it.
 */
#include "fabric/threading/semaphore.h"

#include <semaphore.h>
#include <time.h>

#include <cerrno>

namespace fabric {
namespace threading {

SemaphoreError::SemaphoreError(Reason reason, int system_error, const char* file,
                               std::uint32_t line, const Error* inner)
    : Error(ErrorContextPtr(new ErrorContext(ErrorTraits<SemaphoreError>::ClassName(),
                                             ErrorTraits<SemaphoreError>::Subsystem(),
                                             static_cast<std::uint32_t>(reason), file, line)),
            inner),
      reason_(reason),
      system_error_(system_error) {}

class Semaphore::Impl : public IWaitExtendedSupport {
 public:
  explicit Impl(int initial) {
    // A negative count is rejected before the cast, which would turn it into a huge unsigned
    // value. As sem_init is then not called, errno says nothing and EINVAL is supplied instead.
    if (initial < 0 || ::sem_init(&sem_, 0, static_cast<unsigned>(initial)) != 0)
      throw SemaphoreError(SemaphoreError::CreateFailed, initial < 0 ? EINVAL : errno, __FILE__,
                           __LINE__);
  }
  ~Impl() override { ::sem_destroy(&sem_); }

  void WaitInfinitely() {
    while (::sem_wait(&sem_) != 0) {
      if (errno != EINTR) throw SemaphoreError(SemaphoreError::WaitFailed, errno, __FILE__, __LINE__);
    }
  }

  bool Wait(unsigned long milliseconds) {
    // The deadline is on the monotonic clock: setting the wall clock neither
    // shortens nor stretches the wait.
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // Keeps the nanoseconds below one second, as the wait call requires. With 1500 ms and a clock
    // at 10 s 700000000 ns, the sums are 11 s and 1200000000 ns, which become 12 s and 200000000
    // ns.
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
    // The deadline is absolute, so a retry after EINTR waits only for the time that is left.
    while (::sem_clockwait(&sem_, CLOCK_MONOTONIC, &deadline) != 0) {
      if (errno == ETIMEDOUT) return false;
      if (errno != EINTR) throw SemaphoreError(SemaphoreError::WaitFailed, errno, __FILE__, __LINE__);
    }
    return true;
  }

  int Release(int count) {
    // Each post adds one. If a post fails partway, the earlier ones stay in effect and their
    // waiters may already have run.
    for (int i = 0; i < count; ++i) {
      if (::sem_post(&sem_) != 0)
        throw SemaphoreError(SemaphoreError::ReleaseFailed, errno, __FILE__, __LINE__);
    }
    // Read after the posts, so waiters that got through in between have already lowered it; the
    // value is a snapshot.
    int value = 0;
    ::sem_getvalue(&sem_, &value);
    return value;
  }

 private:
  sem_t sem_;
};

Semaphore::Semaphore(int initial, int /*maximum*/) : impl_(new Impl(initial)) {}
Semaphore::Semaphore(Impl* impl) : impl_(impl) {}
Semaphore::~Semaphore() { delete impl_; }

bool Semaphore::Wait(unsigned long milliseconds) const { return impl_->Wait(milliseconds); }
void Semaphore::WaitInfinitely() const { impl_->WaitInfinitely(); }
int Semaphore::Release(int count) { return impl_->Release(count); }
IWaitExtendedSupport* Semaphore::GetWaitExtendedSupport() const { return impl_; }

}  // namespace threading
}  // namespace fabric
