/*
 * Translates FileMode bits into open(2) flags and hands the resulting descriptor to Fd_IO, whose
 * recorded blocking mode carries over to each newly opened file.
 */
#include "libnet/file.h"

#include <fcntl.h>

#include "libnet/detail/syscall.h"

namespace Net {

int File::Open(const char* path, int flags, int mode) {
  Close();
  int os_flags = O_RDONLY;
  const bool read = flags & FileMode::Read;
  const bool write = flags & FileMode::Write;
  if (read && write) {
    os_flags = O_RDWR;
  } else if (write) {
    os_flags = O_WRONLY;
  }
  if (flags & FileMode::Create) os_flags |= O_CREAT;
  if (flags & FileMode::Truncate) os_flags |= O_TRUNC;

  // O_CLOEXEC at once: a fork on another thread must not inherit the file.
  int fd = detail::RetryEintr([&] { return ::open(path, os_flags | O_CLOEXEC, mode); });
  if (fd < 0) {
    fail_with_errno("open(): ");
    return 4;
  }
  adopt_fd(fd);
  if (CloseExec(true) != 0) return 4;
  // The flags above never include O_NONBLOCK, so the kernel opens the file blocking and just the
  // non-blocking mode needs a call.
  if (!IsBlocking() && Block(false) != 0) return 4;
  return 0;
}

}  // namespace Net
