#include "libnet/async_fd.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "libnet/error.h"

namespace Net {

typedef Locker Guard;

// Handler.

AsyncFdHandlerDef::AsyncFdHandler(std::shared_ptr<AsyncFdProtoDef> proto,
                                  std::weak_ptr<IPoller> poller)
    : poller_(poller), proto_(std::move(proto)) {}

std::shared_ptr<AsyncFdDef> AsyncFdHandlerDef::get_fd(std::weak_ptr<Fd> fd) const {
  std::shared_ptr<Fd> strong = fd.lock();
  // The descriptor that owns this handler is alive while its caller holds
  // it: the same object, found without a cast.
  AsyncFdDef* owner = owner_.load();
  if (owner && strong.get() == static_cast<Fd*>(owner))
    return std::shared_ptr<AsyncFdDef>(std::move(strong), owner);
  auto async = std::dynamic_pointer_cast<AsyncFdDef>(std::move(strong));
  if (!async) throw Error("Cannot convert fd into AsyncFd");
  return async;
}

void AsyncFdHandlerDef::arm(const std::shared_ptr<AsyncFdDef>& fd, long mask) {
  // Close marks the descriptor under this handler's lock, which every arm
  // holds: once closing has begun, nothing registers it again.
  if (fd->closing()) throw Error("Invalid fd number");
  std::shared_ptr<IPoller> poller = poller_.lock();
  if (!poller) throw Error("AsyncFd: the poll loop is gone");
  poller->Arm(fd, mask);
}

void AsyncFdHandlerDef::arm_write_or_fail(const std::shared_ptr<AsyncFdDef>& fd,
                                          Outcome& outcome) {
  try {
    arm(fd, PollMask::Write);
  } catch (const Error&) {
    // Closed meanwhile, or the loop is gone: the rest cannot be written.
    drop_writes(fd);
    outcome.error = true;
  }
}

void AsyncFdHandlerDef::drop_writes(const std::shared_ptr<AsyncFdDef>& fd) {
  write_queue_.clear();
  in_flight_.clear();
  fd->reset_write();
}

void AsyncFdHandlerDef::report(const std::shared_ptr<AsyncFdDef>& fd, Outcome& outcome) {
  if (outcome.error) proto_->WriteError(fd);
  if (outcome.done) proto_->WriteDone(fd, outcome.written);
}

bool AsyncFdHandlerDef::busy(std::weak_ptr<Fd> fd) const {
  auto async = get_fd(fd);
  {
    Guard guard(lock_);
    if (!in_flight_.empty() || !write_queue_.empty()) return true;
  }
  return proto_->Busy(async);
}

void AsyncFdHandlerDef::shutdown(std::weak_ptr<Fd> fd) { proto_->Shutdown(get_fd(fd)); }

void AsyncFdHandlerDef::AsyncRead(const std::shared_ptr<AsyncFdDef>& async, MemBuff& buffer,
                                  unsigned int n) {
  Guard guard(lock_);
  if (read_buffer_ && read_buffer_->Length() > 0) throw Error("AsyncRead already started");
  read_buffer_ = buffer;
  read_size_ = n;
  reading_ = true;
  try {
    arm(async, PollMask::Read);
  } catch (...) {
    read_buffer_.reset();
    reading_ = false;
    throw;
  }
}

void AsyncFdHandlerDef::poll_in(std::weak_ptr<Fd> fd) {
  auto async = get_fd(fd);
  Guard guard(lock_);
  if (!reading_) return;  // nothing asked for
  // From here on no read is pending: ReadDone may start the next one. The
  // buffer is taken out rather than swapped for a new empty one, which
  // would cost an allocation per read.
  MemBuff buffer = *read_buffer_;
  read_buffer_.reset();
  reading_ = false;
  const unsigned int n = read_size_;
  int result = async->read(buffer, static_cast<int>(n));
  if (result == IoResult::Retry) {
    // Readiness that went away (another reader, a spurious wake-up) is no
    // failure: wait again unless a new read took over meanwhile.
    if (reading_) return;
    read_buffer_ = buffer;
    read_size_ = n;
    reading_ = true;
    try {
      arm(async, PollMask::Read);
      return;
    } catch (const Error&) {
      read_buffer_.reset();
      reading_ = false;
      // Reported as a failed read below.
      result = IoResult::Failure;
    }
  }
  guard.unlock();
  if (result == IoResult::Done)
    proto_->ReadDone(async, buffer);
  else if (result == IoResult::Eof)
    proto_->Eof(async);
  else
    proto_->ReadError(async);
}

void AsyncFdHandlerDef::AsyncWrite(const std::shared_ptr<AsyncFdDef>& async, MemBuff& buffer) {
  Guard guard(lock_);
  write_queue_.push_back(Piece{buffer});
  // With a write in flight, its completion arms the next one.
  if (!in_flight_.empty()) return;
  try {
    arm(async, PollMask::Write);
  } catch (...) {
    write_queue_.pop_back();
    throw;
  }
}

AsyncFdHandlerDef::WriteNowResult AsyncFdHandlerDef::WriteNow(
    const std::shared_ptr<AsyncFdDef>& async, const iovec* vectors, int count,
    std::shared_ptr<const void> keep, int kept) {
  Guard guard(lock_);
  if (async->closing() || async->get_fd() < 0) throw Error("Invalid fd number");
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) total += vectors[i].iov_len;
  std::size_t written = 0;
  if (write_queue_.empty() && in_flight_.empty() && !async->write_progress()) {
    const int result = async->writev(vectors, count, written);
    if (result == IoResult::Done && written == total) return WriteNowResult::Written;
    if (result != IoResult::Done && result != IoResult::Retry) return WriteNowResult::Failed;
  }
  // What the socket did not take: copied into one buffer that the queue
  // owns, except for kept vectors, whose rest is queued in place.
  if (total - written > static_cast<std::size_t>(INT_MAX))
    throw Error("MemBuff: cannot hold " + std::to_string(total - written) + " bytes");
  const int copied = keep ? std::min(std::max(kept, 0), count) : count;
  std::size_t copied_total = 0;
  for (int i = 0; i < copied; ++i) copied_total += vectors[i].iov_len;
  MemBuff rest;
  // Exactly what is left: a peer that reads nothing makes a server queue
  // many small answers, each of which would otherwise take a buffer's
  // smallest storage.
  if (copied_total > written) rest.Impl().ReserveExact(static_cast<int>(copied_total - written));
  const std::size_t pieces_before = write_queue_.size();
  for (int i = 0; i < count; ++i) {
    const std::size_t length = vectors[i].iov_len;
    if (written >= length) {
      written -= length;
      continue;
    }
    const char* first = static_cast<const char*>(vectors[i].iov_base) + written;
    const int size = static_cast<int>(length - written);
    written = 0;
    if (i < copied) {
      rest.Append(first, size);
      continue;
    }
    if (rest.Length() > 0) write_queue_.push_back(Piece{rest, false});
    rest = MemBuff();
    write_queue_.push_back(Piece{MemBuff(keep, first, size), false});
  }
  if (rest.Length() > 0 || write_queue_.size() == pieces_before)
    write_queue_.push_back(Piece{rest});
  write_queue_.back().ends_packet = true;
  // With a write in flight, its completion arms the next one.
  if (!in_flight_.empty()) return WriteNowResult::Queued;
  try {
    arm(async, PollMask::Write);
  } catch (...) {
    while (write_queue_.size() > pieces_before) write_queue_.pop_back();
    throw;
  }
  return WriteNowResult::Queued;
}

void AsyncFdHandlerDef::write_ready_locked(const std::shared_ptr<AsyncFdDef>& fd,
                                           Outcome& outcome) {
  if (write_queue_.empty() || !in_flight_.empty()) return;
  bool done = false;
  const int result = fd->write(write_queue_.front().buffer, done);
  if (result == IoResult::Retry) {
    arm_write_or_fail(fd, outcome);  // stays first in the queue
    return;
  }
  in_flight_.push_back(write_queue_.front());
  write_queue_.pop_front();
  if (result != IoResult::Done) {
    drop_writes(fd);
    outcome.error = true;
    return;
  }
  if (done)
    write_done_locked(fd, false, outcome);
  else
    arm_write_or_fail(fd, outcome);  // poll_out finishes it
}

void AsyncFdHandlerDef::write_done_locked(const std::shared_ptr<AsyncFdDef>& fd, bool failed,
                                          Outcome& outcome) {
  if (failed) {
    drop_writes(fd);
    outcome.error = true;
    return;
  }
  if (in_flight_.empty()) return;
  outcome.done = in_flight_.front().ends_packet;
  outcome.written = in_flight_.front().buffer;
  in_flight_.pop_front();
  if (!write_queue_.empty()) arm_write_or_fail(fd, outcome);
}

void AsyncFdHandlerDef::write_ready(FdWeak fd) {
  std::shared_ptr<AsyncFdDef> async = fd.lock();
  if (!async) return;
  Outcome outcome;
  {
    Guard guard(lock_);
    write_ready_locked(async, outcome);
  }
  report(async, outcome);
}

void AsyncFdHandlerDef::write_done(FdWeak fd, bool failed) {
  std::shared_ptr<AsyncFdDef> async = fd.lock();
  if (!async) return;
  Outcome outcome;
  {
    Guard guard(lock_);
    write_done_locked(async, failed, outcome);
  }
  report(async, outcome);
}

void AsyncFdHandlerDef::poll_out(std::weak_ptr<Fd> fd) {
  auto async = get_fd(fd);
  Outcome outcome;
  {
    Guard guard(lock_);
    if (!async->write_progress()) {
      write_ready_locked(async, outcome);
    } else if (!async->post_write()) {
      write_done_locked(async, true, outcome);
    } else if (async->write_progress()) {
      arm_write_or_fail(async, outcome);
    } else {
      write_done_locked(async, false, outcome);
    }
  }
  report(async, outcome);
}

void AsyncFdHandlerDef::poll_in_timeout(std::weak_ptr<Fd> fd) {
  auto async = get_fd(fd);
  {
    Guard guard(lock_);
    // The loop no longer watches for reading: the read is over.
    read_buffer_.reset();
    reading_ = false;
  }
  proto_->ReadTimeout(async);
}

void AsyncFdHandlerDef::poll_out_timeout(std::weak_ptr<Fd> fd) {
  auto async = get_fd(fd);
  {
    Guard guard(lock_);
    drop_writes(async);
  }
  proto_->WriteTimeout(async);
}

// Descriptor.

AsyncFdDef::AsyncFd(std::weak_ptr<IPoller> poller, std::shared_ptr<AsyncFdProtoDef> proto,
                    std::shared_ptr<Fd_IO> fd)
    : typed_(std::make_shared<AsyncFdHandlerDef>(std::move(proto), poller)),
      fd_(std::move(fd)),
      poller_(poller) {
  if (!fd_) throw Error("AsyncFd over no descriptor");
  handler_ = typed_;
  typed_->owner_.store(this);
}

// A reference, not a copy: this descriptor holds its handler for the call
// (a read or write is armed once per request).
AsyncFdHandlerDef& AsyncFdDef::typed_handler() const {
  if (!typed_) throw Error("AsyncFd: no asynchronous handler");
  return *typed_;
}

void AsyncFdDef::AsyncRead(MemBuff buffer, unsigned int n) {
  typed_handler().AsyncRead(shared_from_this(), buffer, n);
}

void AsyncFdDef::AsyncWrite(MemBuff buffer) {
  typed_handler().AsyncWrite(shared_from_this(), buffer);
}

AsyncFdHandlerDef::WriteNowResult AsyncFdDef::WriteNow(const iovec* vectors, int count,
                                                       std::shared_ptr<const void> keep,
                                                       int kept) {
  return typed_handler().WriteNow(shared_from_this(), vectors, count, std::move(keep), kept);
}

int AsyncFdDef::writev(const iovec* vectors, int count, std::size_t& written) {
  return fd_->WriteV(vectors, count, written);
}

int AsyncFdDef::read(MemBuff buffer, int n) {
  return fd_->Read(buffer, static_cast<unsigned int>(n));
}

int AsyncFdDef::write(MemBuff buffer, bool& done) { return fd_->AsyncWrite(buffer, done); }

bool AsyncFdDef::post_write() { return fd_->post_write(); }

bool AsyncFdDef::write_progress() { return fd_->WriteProgress(); }

void AsyncFdDef::reset_write() { fd_->reset_post_write(); }

int AsyncFdDef::Close() {
  std::shared_ptr<IPoller> poller = poller_.lock();
  auto close = [&] {
    closing_.store(true);
    if (poller) poller->RemovePoll(std::weak_ptr<Fd>(shared_from_this()));
    return fd_->Close();
  };
  int result;
  if (const std::shared_ptr<AsyncFdHandlerDef> handler = typed_) {
    Guard guard(handler->lock());
    result = close();
  } else {
    result = close();
  }
  // The loop may have entered poll with this number between the removal and
  // the close; a closed number does not end that wait, and the wait keeps
  // the connection open. Wake it so that it polls without the descriptor.
  if (poller) poller->Wake();
  return result;
}

std::string AsyncFdDef::LastErrStr() const {
  const std::shared_ptr<AsyncFdHandlerDef> handler = typed_;
  if (!handler) return fd_->LastErrStr();
  Guard guard(handler->lock());
  return fd_->LastErrStr();
}

int AsyncFdDef::LastErrno() const {
  const std::shared_ptr<AsyncFdHandlerDef> handler = typed_;
  if (!handler) return fd_->LastErrno();
  Guard guard(handler->lock());
  return fd_->LastErrno();
}

}  // namespace Net
