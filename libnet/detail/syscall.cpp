/*
 * Wraps blocking-prone calls on descriptors so that a signal does not surface as a failure. Most
 * go through RetryEintr, but connect_fd cannot be reissued and instead waits through poll_fd.
 * Writes avoid SIGPIPE in two ways: socket sends pass MSG_NOSIGNAL, while write and writev, which
 * take no flags, run under a thread-level block.
 */
#include "libnet/detail/syscall.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

namespace Net {
namespace detail {

ssize_t read_fd(int fd, void* buffer, size_t n) {
  return RetryEintr([&] { return ::read(fd, buffer, n); });
}

namespace {

// Runs `write` (a write to a descriptor of any kind) without SIGPIPE
// (CommonFiles::SigpipeBlocked). The process's signal dispositions are not
// touched.
template <class Write>
ssize_t without_sigpipe(Write write) {
  CommonFiles::SigpipeBlocked blocked;
  const ssize_t result = RetryEintr(write);
  // Must run while `blocked` is alive and before another call can change errno.
  if (result < 0) blocked.WriteFailed(errno);
  return result;
}

}  // namespace

ssize_t write_fd(int fd, const void* data, size_t n) {
  return without_sigpipe([&] { return ::write(fd, data, n); });
}

ssize_t writev_fd(int fd, const iovec* vectors, int count) {
  return without_sigpipe([&] { return ::writev(fd, vectors, count); });
}

ssize_t sendv_fd(int fd, const iovec* vectors, int count) {
  msghdr message{};
  // The cast only satisfies msghdr's non-const field; sendmsg does not modify the vectors.
  message.msg_iov = const_cast<iovec*>(vectors);
  message.msg_iovlen = static_cast<size_t>(count);
  return RetryEintr([&] { return ::sendmsg(fd, &message, MSG_NOSIGNAL); });
}

ssize_t send_fd(int fd, const void* data, size_t n, const sockaddr* to, socklen_t to_size) {
  return RetryEintr([&] { return ::sendto(fd, data, n, MSG_NOSIGNAL, to, to_size); });
}

ssize_t recv_fd(int fd, void* buffer, size_t n, sockaddr* from, socklen_t* from_size) {
  return RetryEintr([&] { return ::recvfrom(fd, buffer, n, 0, from, from_size); });
}

int poll_fd(int fd, short events, int milliseconds) {
  using Clock = std::chrono::steady_clock;
  // Fixed once, so repeated signals cannot lengthen the wait.
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  pollfd p{fd, events, 0};
  return RetryEintr([&] {
    int wait = milliseconds;
    if (milliseconds > 0) {
      // Rounded up so the wait never ends early: 100 ms interrupted after 30.5 leaves 69.5, polled
      // as 70. Zero and negative timeouts skip this and reach poll unchanged.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    return ::poll(&p, 1, wait);
  });
}

int connect_fd(int fd, const sockaddr* address, socklen_t size) {
  if (::connect(fd, address, size) == 0) return 0;
  if (errno != EINTR) return -1;
  // Calling connect again would give EALREADY; writability marks the attempt's end, whether it
  // succeeded or failed.
  if (poll_fd(fd, POLLOUT, -1) < 0) return -1;
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return -1;
  if (error == 0) return 0;
  // SO_ERROR delivers the outcome as a value, so it is copied to errno for callers.
  errno = error;
  return -1;
}

int accept_fd(int fd, bool blocking) {
  // Set atomically with the accept, leaving no gap in which another thread's fork and exec could
  // inherit the descriptor.
  const int flags = SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK);
  return RetryEintr([&] { return ::accept4(fd, nullptr, nullptr, flags); });
}

bool on_one_processor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  return ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) == 1;
}

}  // namespace detail
}  // namespace Net
