#include "libnet/detail/interrupter.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "common_files/exception.h"
#include "libnet/detail/syscall.h"
#include "libnet/error.h"

namespace Net {

Interrupter::Interrupter() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) throw Error("Interrupter: " + CommonFiles::Util::GetErrnoMsg(errno), errno);
}

Interrupter::~Interrupter() { ::close(fd_); }

// The flag is raised before the wake-up is written: raised after, a drain that
// ran in between would leave it raised over an empty counter, and every later
// wake-up would be swallowed. A breaker that finds it raised relies on the
// wake-up pending, or on the loop examining its flags after the drain that is
// taking that wake-up.
void Interrupter::break_() {
  if (broken_.exchange(true)) return;
  const std::uint64_t one = 1;
  // The counter cannot overflow: one wake-up is pending at most.
  if (detail::RetryEintr([&] { return ::write(fd_, &one, sizeof one); }) ==
      static_cast<ssize_t>(sizeof one))
    return;
  const int error = errno;
  broken_.store(false);
  throw Error("Interrupter: " + CommonFiles::Util::GetErrnoMsg(error), error);
}

void Interrupter::clear() {
  // No system call unless a wake-up is pending.
  if (!broken_.load()) return;
  std::uint64_t count = 0;
  if (detail::read_fd(fd_, reinterpret_cast<char*>(&count), sizeof count) >= 0) {
    broken_.store(false);
    return;
  }
  if (errno != EAGAIN) throw Error("Interrupter: " + CommonFiles::Util::GetErrnoMsg(errno), errno);
}

std::shared_ptr<NullFd> Interrupter::registration() {
  std::shared_ptr<NullFd> registration = registration_.lock();
  if (!registration) {
    registration = std::make_shared<NullFd>(shared_from_this(), fd_);
    registration_ = registration;
  }
  return registration;
}

void Interrupter::WriteReady(int) { throw Error("Interrupter: WriteReady()"); }

}  // namespace Net
