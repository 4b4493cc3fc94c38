/*
 * Wraps an anonymous pipe whose two ends are handed out as a reading and a writing object. Taking
 * one end closes the other, so a process takes just one. The timed calls poll first and then go on
 * to the plain read or write, while Read also polls on its own, so it works on a non-blocking
 * descriptor too.
 */
#include "common_files/ipc/pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "common_files/exception.h"

namespace CommonFiles {
namespace Ipc {

short Pipe::IPipeBase::poll_one_descriptor(int fd, short events, int timeout_ms) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, timeout_ms);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      CF_THROW(Exception, ExceptionReason::CallFailed, "An error occured on poll call");
    }
    // May hold POLLHUP or POLLERR, which poll reports without being asked, so a non-zero result
    // does not prove that `events` came.
    return n == 0 ? 0 : p.revents;
  }
}

int Pipe::PipeServer::Read(void* buffer, int n) {
  for (;;) {
    poll_one_descriptor(fd_, POLLIN, -1);
    const ssize_t r = ::read(fd_, buffer, static_cast<size_t>(n));
    if (r > 0) return static_cast<int>(r);
    if (r == 0) CF_THROW(CommonFiles::Exception, "Zero bytes read from pipe");
    if (errno == EINTR || errno == EAGAIN) continue;
    CF_THROW(Exception, ExceptionReason::CallFailed, "Pipe reading error");
  }
}

int Pipe::PipeServer::TryReadOrInterupt(void* buffer, int n, int seconds) {
  // A hang-up counts as ready here; Read then meets the end of the pipe and reports it.
  if (poll_one_descriptor(fd_, POLLIN, seconds * 1000) == 0)
    CF_THROW(Exception, ExceptionReason::Timeout, "Pipe read timeout");
  return Read(buffer, n);
}

void Pipe::PipeClient::Write(const void* data, int n) {
  const ssize_t w = ::write(fd_, data, static_cast<size_t>(n));
  if (w != n) CF_THROW(Exception, ExceptionReason::CallFailed, "Cannot write to pipe");
}

void Pipe::PipeClient::TryWrite(const void* data, int n, int seconds) {
  const short events = poll_one_descriptor(fd_, POLLOUT, seconds * 1000);
  if (events == 0) CF_THROW(Exception, ExceptionReason::Timeout, "Pipe write timeout");
  // Compared exactly: with the reader gone, POLLERR can come together with POLLOUT.
  if (events != POLLOUT)
    CF_THROW(Exception, ExceptionReason::CallFailed, "Pipe is not ready to write");
  Write(data, n);
}

Pipe::Pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) == 0) {
    read_fd_ = fds[0];
    write_fd_ = fds[1];
  } else {
    // Kept for GetServer and GetClient, because the constructor does not throw.
    create_error_ = errno;
  }
}

Pipe::~Pipe() { Close(); }

Pipe::PipeServer* Pipe::GetServer() {
  if (create_error_ != 0) CF_THROW(Exception, "Cannot create pipe", create_error_);
  if (read_fd_ == -1 && write_fd_ == -1)
    CF_THROW(Exception, ExceptionReason::CallFailed, "Cannot connect to closed pipe");
  if (!pipe_server_) {
    // While this process held a write end open, its reads would never see the end of the pipe
    // after the other side closed.
    if (write_fd_ != -1) ::close(write_fd_);
    write_fd_ = -1;
    pipe_server_ = std::make_unique<PipeServer>(read_fd_);
  }
  return pipe_server_.get();
}

Pipe::PipeClient* Pipe::GetClient() {
  if (create_error_ != 0) CF_THROW(Exception, "Cannot create pipe", create_error_);
  if (read_fd_ == -1 && write_fd_ == -1)
    CF_THROW(Exception, ExceptionReason::CallFailed, "Cannot connect to closed pipe");
  if (!pipe_client_) {
    if (read_fd_ != -1) ::close(read_fd_);
    read_fd_ = -1;
    pipe_client_ = std::make_unique<PipeClient>(write_fd_);
  }
  return pipe_client_.get();
}

void Pipe::Close() {
  if (read_fd_ != -1) ::close(read_fd_);
  if (write_fd_ != -1) ::close(write_fd_);
  read_fd_ = write_fd_ = -1;
}

}  // namespace Ipc
}  // namespace CommonFiles
