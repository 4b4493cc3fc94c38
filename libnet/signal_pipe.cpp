/*
 * Carries a signal from its handler into the poll loop through a pipe. Initialize keeps the write
 * end and hands the read end to the poller; a byte written by Notify or SendSignal makes the loop
 * call ReadReady, which empties the pipe and runs OnSignal.
 */
#include "libnet/signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "libnet/error.h"
#include "libnet/poll_interfaces.h"

namespace Net {

namespace {

bool SetNonBlock(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

Signal::~Signal() {
  if (fd_ != -1) ::close(fd_);
}

std::shared_ptr<Signal> Signal::Initialize() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw Error("Can`t Create Pipe", errno);
  if (!SetNonBlock(fds[0]) || !SetNonBlock(fds[1])) {
    // Saved first, since close may overwrite errno.
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    throw Error("Can`t set nonblock for pipe fds", error);
  }
  auto self = shared_from_this();
  auto reader = std::make_shared<Fd_IO>(self, 0, 0, fds[0], false);
  fd_ = fds[1];
  if (auto poller = poller_.lock()) poller->SetPoll(reader, PollMask::Read);
  return self;
}

void Signal::SendSignal() const {
  const char byte = 'x';
  const ssize_t n = ::write(fd_, &byte, 1);
  if (n != 1 && errno != EAGAIN) throw Error("Can`t write to pipe", errno);
}

void Signal::Notify() const noexcept {
  // A handler can interrupt code that has yet to read errno from its own failed call.
  const int saved = errno;
  const char byte = 'x';
  (void)!::write(fd_, &byte, 1);
  errno = saved;
}

void Signal::ReadReady(std::weak_ptr<Fd_IO> fd) {
  auto reader = fd.lock();
  if (!reader) return;
  char buffer[1024];
  // Ends when the non-blocking read finds the pipe empty. Draining before OnSignal means a byte
  // written while it runs stays in the pipe and causes another call.
  while (::read(reader->get_fd(), buffer, sizeof buffer) > 0) {
  }
  OnSignal();
  if (auto poller = poller_.lock()) poller->SetPoll(reader, PollMask::Read);
}

void Signal::ReadTimeout(std::weak_ptr<Fd_IO>) { throw Error("Imposible, pipe read timeout"); }
void Signal::WriteTimeout(std::weak_ptr<Fd_IO>) { throw Error("Imposible, pipe write timeout"); }
void Signal::WriteReady(std::weak_ptr<Fd_IO>) {
  throw Error("Imposible, Can`t write to pipe read fd");
}
void Signal::WriteDone(std::weak_ptr<Fd_IO>, bool) { throw Error("Imposible, pipe write done"); }

}  // namespace Net
