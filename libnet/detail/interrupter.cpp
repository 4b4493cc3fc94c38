#include "libnet/detail/interrupter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common_files/exception.h"
#include "libnet/detail/syscall.h"
#include "libnet/error.h"

namespace Net {

Interrupter::Interrupter() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw Error(CommonFiles::Util::GetErrnoMsg(errno), errno);
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  try {
    unblock(read_fd_);
    unblock(write_fd_);
  } catch (...) {
    ::close(read_fd_);
    ::close(write_fd_);
    throw;
  }
}

Interrupter::~Interrupter() {
  ::close(read_fd_);
  ::close(write_fd_);
}

void Interrupter::unblock(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1)
    throw Error("fcntl(): " + CommonFiles::Util::GetErrnoMsg(errno), errno);
}

// The flag is raised before the byte goes out: raised after, a drain that
// ran in between would leave it raised over an empty pipe, and every later
// wake-up would be swallowed. A breaker that finds it raised relies on the
// byte pending, or on the loop examining its flags after the drain that is
// taking that byte.
void Interrupter::break_() {
  if (broken_.exchange(true)) return;
  const char byte = 'x';
  for (;;) {
    // A plain write: the read end lives as long as the write end, so this
    // write can never raise SIGPIPE, and needs no signal masking.
    if (detail::retry_eintr([&] { return ::write(write_fd_, &byte, 1); }) == 1) break;
    // A full pipe cannot last: the loop drains it.
    if (errno != EAGAIN) {
      const int error = errno;
      broken_.store(false);
      throw Error("Interrupter: " + CommonFiles::Util::GetErrnoMsg(error), error);
    }
  }
}

void Interrupter::clear() {
  // No system call unless a wake-up is pending.
  if (!broken_.load()) return;
  char bytes[10];
  if (detail::read_fd(read_fd_, bytes, sizeof bytes) >= 0) {
    broken_.store(false);
    return;
  }
  if (errno != EAGAIN) throw Error("Interrupter: " + CommonFiles::Util::GetErrnoMsg(errno), errno);
}

std::shared_ptr<NullFd> Interrupter::registration() {
  std::shared_ptr<NullFd> registration = registration_.lock();
  if (!registration) {
    registration = std::make_shared<NullFd>(shared_from_this(), read_fd_);
    registration_ = registration;
  }
  return registration;
}

void Interrupter::WriteReady(int) { throw Error("Interrupter: WriteReady()"); }

}  // namespace Net
