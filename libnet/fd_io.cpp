/*
 * Reads, writes, polls and closes one file descriptor, turning system call results into small
 * codes: 0 for done, 1 for try again, 2 for end of data, 3 for time-out and 4 for failure. Failing
 * calls leave their text and errno in last_error_ and last_errno_. An AsyncWrite that sends only
 * part parks its buffer in pending_, and post_write must then be called to send the rest;
 * meanwhile Write, WriteV and AsyncWrite throw. Close drops such a pending write and gives up the
 * descriptor.
 */
#include "libnet/fd_io.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "common_files/exception.h"
#include "libnet/detail/syscall.h"
#include "libnet/error.h"

namespace Net {

namespace {

// A single system call moves at most INT_MAX bytes, so counts fit an int.
unsigned int Clamp(unsigned int n) { return n > INT_MAX ? INT_MAX : n; }

short PollEvents(short mask) {
  switch (mask) {
    case PollMask::Read:
      return POLLRDNORM;
    case PollMask::Write:
      return POLLWRNORM;
    case PollMask::ReadWrite:
      return POLLRDNORM | POLLWRNORM;
    default:
      return 0;
  }
}

}  // namespace

Fd_IO::Fd_IO() = default;

Fd_IO::Fd_IO(HandlerP handler, int read_timeout, int write_timeout, int fd, bool blocking)
    : blocking_(blocking),
      handler_(handler),
      fd_(fd),
      read_timeout_(read_timeout),
      write_timeout_(write_timeout) {
  if (fd_ != -1) Block(blocking);
}

Fd_IO::~Fd_IO() { Close(); }

// Reads errno as the failed call left it, so nothing that changes errno may come in between.
int Fd_IO::RetryOrError() { return errno == EAGAIN || errno == EINTR ? 1 : 4; }

void Fd_IO::fail_with_errno(const std::string& prefix) {
  // Saved first because building the text may change errno, and put back so that RetryOrError can
  // still judge it afterwards.
  const int error = errno;
  last_error_ = prefix + CommonFiles::Util::GetErrnoMsg(error);
  errno = error;
  set_errno();
}

void Fd_IO::set_errno() { last_errno_ = errno; }

void Fd_IO::reset_errno() { last_errno_ = 0; }

ssize_t Fd_IO::read_data(char* buffer, unsigned int n) { return detail::read_fd(fd_, buffer, n); }

ssize_t Fd_IO::write_data(const char* data, unsigned int n) {
  return detail::write_fd(fd_, data, n);
}

int Fd_IO::Read(char* buffer, unsigned int n, int& count) {
  reset_errno();
  ssize_t got = read_data(buffer, Clamp(n));
  count = static_cast<int>(got);
  if (got < 0) {
    fail_with_errno("read(): ");
    return RetryOrError();
  }
  if (got == 0) {
    last_error_ = "Data EOF";
    return 2;
  }
  return 0;
}

int Fd_IO::Read(MemBuff buffer, unsigned int n) {
  MemBuffImpl& impl = buffer.Impl();
  n = Clamp(n);
  // Room is made before the pointer is taken, since growing may move the storage.
  impl.PreAlloc(static_cast<int>(n));
  int count = 0;
  int result = Read(impl.Data() + impl.Length(), n, count);
  // count is -1 after a failure, so the length advances only on success. The caller sees the new
  // bytes because its handle shares this storage.
  if (result == 0) impl.LengthPost(count);
  return result;
}

int Fd_IO::Write(const char* data, unsigned int n, int& count) {
  if (write_in_progress_) throw Error("Write operation in progress");
  ssize_t written = write_data(data, Clamp(n));
  count = static_cast<int>(written);
  if (written < 0) {
    fail_with_errno("write(): ");
    return RetryOrError();
  }
  return 0;
}

ssize_t Fd_IO::writev_data(const iovec* vectors, int count) {
  return detail::writev_fd(fd_, vectors, count);
}

int Fd_IO::WriteV(const iovec* vectors, int count, std::size_t& written) {
  if (write_in_progress_) throw Error("Write operation in progress");
  ssize_t result = writev_data(vectors, count);
  // A failure counts as 0 bytes; after a short write the caller must advance its vectors itself.
  written = result < 0 ? 0 : static_cast<std::size_t>(result);
  if (result < 0) {
    fail_with_errno("write(): ");
    return RetryOrError();
  }
  return 0;
}

int Fd_IO::Write(MemBuff buffer, int& count) {
  return Write(buffer.Get(), static_cast<unsigned int>(buffer.Length()), count);
}

// Returns 0 both when everything went and when a rest is pending; done tells the two apart. After
// a 1 nothing is pending, and the caller must start the write again.
int Fd_IO::AsyncWrite(MemBuff buffer, bool& done) {
  done = false;
  if (write_in_progress_) throw Error("Write operation in progress");
  const int length = buffer.Length();
  if (length == 0) {
    done = true;
    return 0;
  }
  ssize_t written = write_data(buffer.Get(), static_cast<unsigned int>(length));
  if (written < 0) {
    fail_with_errno("write(): ");
    return RetryOrError();
  }
  if (written == length) {
    done = true;
    return 0;
  }
  // With 4 of 10 bytes gone, bytes_written_ is 4 and post_write goes on with 6 bytes from offset
  // 4.
  write_in_progress_ = true;
  bytes_written_ = static_cast<int>(written);
  pending_ = buffer;
  return 0;
}

// True does not mean that bytes remain: the call that sends the last one returns true as well, and
// the next returns false.
bool Fd_IO::post_write() {
  if (!write_in_progress_) return false;
  const int length = pending_.Length();
  ssize_t written = write_data(pending_.Get() + bytes_written_,
                               static_cast<unsigned int>(length - bytes_written_));
  if (written < 0 && errno == EAGAIN) return true;  // nothing went; still pending
  if (written < 0) {
    // Dropping the pending buffer may change errno, which the error text below still needs.
    const int error = errno;
    reset_post_write();
    errno = error;
    fail_with_errno("write():");
    return false;
  }
  if (bytes_written_ + written == length) {
    reset_post_write();
  } else {
    bytes_written_ += static_cast<int>(written);
  }
  return true;
}

void Fd_IO::reset_post_write() {
  write_in_progress_ = false;
  bytes_written_ = 0;
  pending_ = MemBuff();
}

int Fd_IO::Poll(short mask, int milliseconds) {
  reset_errno();
  if (fd_ < 0) {
    // poll(2) ignores a negative descriptor and would wait for nothing,
    // without limit when asked to.
    errno = EBADF;
    fail_with_errno("");
    return 4;
  }
  int result = detail::poll_fd(fd_, PollEvents(mask), milliseconds);
  if (result < 0) {
    fail_with_errno("");
    return RetryOrError();
  }
  return result > 0 ? 0 : 3;
}

int Fd_IO::Block(bool blocking) {
  reset_errno();
  // mode_known_ tells that blocking_ was really applied. The constructor sets blocking_ before
  // calling here, so comparing the modes alone would skip fcntl.
  if (fd_ >= 0 && !(mode_known_ && blocking_ == blocking)) {
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags == -1) {
      fail_with_errno("fcntl(): ");
      return 4;
    }
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    if (::fcntl(fd_, F_SETFL, flags) == -1) {
      fail_with_errno("fcntl(): ");
      return 4;
    }
    mode_known_ = true;
  }
  blocking_ = blocking;
  return 0;
}

int Fd_IO::CloseExec(bool on) {
  reset_errno();
  int flags = ::fcntl(fd_, F_GETFD);
  if (flags == -1) {
    fail_with_errno("fcntl():");
    return 4;
  }
  flags = on ? (flags | FD_CLOEXEC) : (flags & ~FD_CLOEXEC);
  if (::fcntl(fd_, F_SETFD, flags) == -1) {
    fail_with_errno("fcntl():");
    return 4;
  }
  return 0;
}

int Fd_IO::Close() {
  reset_post_write();
  // Swapping in -1 first makes a repeated Close, such as the destructor's, find nothing to close.
  const int fd = fd_.exchange(-1);
  // Not retried on EINTR: Linux releases the descriptor in any case.
  if (fd >= 0) ::close(fd);
  return 0;
}

Fd_IO* checked_Fd_IO(std::weak_ptr<Fd> fd) {
  FdP strong = fd.lock();
  // An expired pointer gives null here too, so it ends in the same error as a descriptor of
  // another type.
  Fd_IO* io = dynamic_cast<Fd_IO*>(strong.get());
  if (io == nullptr) throw Error("Cannot convert fd into Fd_IO");
  return io;
}

}  // namespace Net
