// Reading and writing a descriptor asynchronously inside a poll loop.
//
// AsyncFd<Fd_IO, true, PROTO_DEF> wraps an Fd_IO as a polled descriptor. Its
// handler keeps one pending read and a queue of buffers to write, performs
// them when the loop reports the descriptor ready, and reports every outcome
// to a protocol object implementing AsyncFdProto (the asynchronous transport
// is one). Ownership runs one way: the loop holds the AsyncFd while it is
// registered, the AsyncFd holds its handler and the Fd_IO, the handler holds
// the protocol object; everyone else keeps weak pointers to the AsyncFd. When
// nothing is armed any more the loop drops it, and with it whatever only it
// held.
//
// Locking: the handler's lock guards its queues, the pending read and every
// operation on the Fd_IO. Lock order: the protocol object's lock (the
// transport's), then the handler's, then the poll loop's data lock: the
// handler registers with the poller (SetPoll) with its lock held and never
// calls the protocol object with it held, so a protocol object may hold its
// own lock while it starts reads and writes.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "libnet/fd_io.h"
#include "libnet/lock.h"
#include "libnet/mem_buff.h"
#include "libnet/poll_interfaces.h"

namespace Net {

enum AsyncProtoKind { PROTO_DEF };

template <class IO, bool Locked, AsyncProtoKind Kind>
class AsyncFd;
template <class Desc, AsyncProtoKind Kind>
class AsyncProtoBase;
template <class Desc>
class AsyncFdProto;
template <class Desc, class Proto, bool Locked>
class AsyncFdHandler;

template <>
class AsyncFd<Fd_IO, true, PROTO_DEF>;
typedef AsyncFd<Fd_IO, true, PROTO_DEF> AsyncFdDef;

// The event interface: what the handler reports, each time with the
// asynchronous descriptor concerned. Called on the poll loop's thread, except
// that nothing is called from AsyncRead and AsyncWrite themselves.
template <>
class AsyncProtoBase<AsyncFdDef, PROTO_DEF> {
 public:
  typedef std::weak_ptr<AsyncFdDef> FdWeak;

  virtual ~AsyncProtoBase() = default;
  // A read appended at least one byte to `buffer`.
  virtual void ReadDone(FdWeak fd, MemBuff& buffer) = 0;
  // `buffer` has been written completely.
  virtual void WriteDone(FdWeak fd, MemBuff& buffer) = 0;
  // A write failed; the failed buffer and every queued one are dropped.
  virtual void WriteError(FdWeak fd) = 0;
  // A read failed.
  virtual void ReadError(FdWeak fd) = 0;
  // A read found the end of data.
  virtual void Eof(FdWeak fd) = 0;
  // The loop reports the read time-out; the pending read is dropped.
  virtual void ReadTimeout(FdWeak fd) = 0;
  // The loop reports the write time-out; unwritten buffers are dropped.
  virtual void WriteTimeout(FdWeak fd) = 0;
  // Asked when no write is queued or in flight.
  virtual bool Busy(FdWeak fd) const = 0;
  // The loop shuts down.
  virtual void Shutdown(FdWeak fd) = 0;
};

template <>
class AsyncFdProto<AsyncFdDef> : public AsyncProtoBase<AsyncFdDef, PROTO_DEF> {};
typedef AsyncFdProto<AsyncFdDef> AsyncFdProtoDef;

template <>
class AsyncFdHandler<AsyncFdDef, AsyncFdProtoDef, true> : public IHandler {
 public:
  typedef std::weak_ptr<AsyncFdDef> FdWeak;

  AsyncFdHandler(std::shared_ptr<AsyncFdProtoDef> proto, std::weak_ptr<IPoller> poller);

  // True while a write is queued or in flight, else the protocol's Busy.
  bool busy(std::weak_ptr<Fd> fd) const override;
  void shutdown(std::weak_ptr<Fd> fd) override;
  // Reads at most the pending read's size into its buffer: ReadDone, Eof or
  // ReadError. A read that would block after all waits again.
  void poll_in(std::weak_ptr<Fd> fd) override;
  // Starts the oldest queued buffer or continues the one in flight.
  void poll_out(std::weak_ptr<Fd> fd) override;
  void poll_in_timeout(std::weak_ptr<Fd> fd) override;
  void poll_out_timeout(std::weak_ptr<Fd> fd) override;

  // Arms one read of at most n bytes appended to `buffer` (shared, not
  // copied). Throws Net::Error "AsyncRead already started" while a read is
  // pending on a buffer that holds bytes (one on an empty buffer is
  // replaced), and what the poller's SetPoll throws.
  void AsyncRead(const std::shared_ptr<AsyncFdDef>& fd, MemBuff& buffer, unsigned int n);
  // Queues `buffer` for writing and arms the descriptor unless a write is in
  // flight. Throws what the poller's SetPoll throws.
  void AsyncWrite(const std::shared_ptr<AsyncFdDef>& fd, MemBuff& buffer);

  // What WriteNow did with the bytes.
  enum class WriteNowResult {
    Written,  // all went out; nothing will be reported for them
    Queued,   // the rest is queued as by AsyncWrite and reported as its buffer
    Failed,   // nothing is queued; the descriptor's last error says why
  };
  // For senders that complete their own work: when nothing is queued or in
  // flight, writes the `count` vectors at once, in one system call, from the
  // caller's memory; only what the socket does not take is copied (into one
  // buffer, queued as by AsyncWrite). Behind other writes, everything is
  // copied and queued. With `keep`, which holds the bytes of the vectors
  // from `kept` on unchanged until the write ends, those are never copied:
  // what the socket does not take of them is queued in place. Calls nothing of the protocol
  // object. Throws Net::Error "Invalid fd number" for a closing or closed
  // descriptor, and what AsyncWrite throws.
  WriteNowResult WriteNow(const std::shared_ptr<AsyncFdDef>& fd, const iovec* vectors, int count,
                          std::shared_ptr<const void> keep = nullptr, int kept = 0);
  // Writes the oldest queued buffer; the loop's thread only.
  void write_ready(FdWeak fd);
  // Ends the buffer in flight; the loop's thread only.
  void write_done(FdWeak fd, bool failed);
  // The loop's descriptor as the asynchronous descriptor. Throws Net::Error
  // "Cannot convert fd into AsyncFd" for anything else.
  std::shared_ptr<AsyncFdDef> get_fd(std::weak_ptr<Fd> fd) const;

  // Used by AsyncFd to run descriptor operations under the handler's lock.
  Lock& lock() const RETURN_CAPABILITY(lock_) { return lock_; }

 private:
  // What an event leads to, reported once the lock is released.
  struct Outcome {
    bool error = false;
    bool done = false;
    MemBuff written;
  };

  // Registers for `mask` through the poller's Arm (the descriptor is held
  // here); throws Net::Error "AsyncFd: the poll loop is gone" when the
  // poller no longer exists, and what SetPoll throws.
  void arm(const std::shared_ptr<AsyncFdDef>& fd, long mask) REQUIRES(lock_);
  // arm on the loop's thread: a failure is a failed write.
  void arm_write_or_fail(const std::shared_ptr<AsyncFdDef>& fd, Outcome& outcome)
      REQUIRES(lock_);
  void write_ready_locked(const std::shared_ptr<AsyncFdDef>& fd, Outcome& outcome)
      REQUIRES(lock_);
  void write_done_locked(const std::shared_ptr<AsyncFdDef>& fd, bool failed, Outcome& outcome)
      REQUIRES(lock_);
  // Forgets every unwritten buffer, after a failed or timed-out write.
  void drop_writes(const std::shared_ptr<AsyncFdDef>& fd) REQUIRES(lock_);
  void report(const std::shared_ptr<AsyncFdDef>& fd, Outcome& outcome) EXCLUDES(lock_);

  std::weak_ptr<IPoller> poller_;
  std::shared_ptr<AsyncFdProtoDef> proto_;
  mutable Lock lock_;
  // A queued buffer; a packet queued in two (its copied start, then its
  // lent rest) is reported written once, after its last piece.
  struct Piece {
    MemBuff buffer;
    bool ends_packet = true;
  };
  // The asynchronous descriptor whose handler this is, while it is: its
  // events find it without a cast. Set and cleared by that descriptor.
  friend class AsyncFd<Fd_IO, true, PROTO_DEF>;
  std::atomic<AsyncFdDef*> owner_{nullptr};
  std::list<Piece> write_queue_ GUARDED_BY(lock_);
  std::list<Piece> in_flight_ GUARDED_BY(lock_);
  unsigned int read_size_ GUARDED_BY(lock_) = 0;
  // Empty while no read is armed.
  std::optional<MemBuff> read_buffer_ GUARDED_BY(lock_);
  bool reading_ GUARDED_BY(lock_) = false;  // a read is armed
};
typedef AsyncFdHandler<AsyncFdDef, AsyncFdProtoDef, true> AsyncFdHandlerDef;

// Always owned by a shared_ptr.
template <>
class AsyncFd<Fd_IO, true, PROTO_DEF> : public Fd, public std::enable_shared_from_this<AsyncFdDef> {
 public:
  // Builds its handler from (proto, poller). `fd` must not be null.
  AsyncFd(std::weak_ptr<IPoller> poller, std::shared_ptr<AsyncFdProtoDef> proto,
          std::shared_ptr<Fd_IO> fd);

  HandlerP get_handler() override { return handler_; }
  ~AsyncFd() override { disown(); }
  void set_handler(HandlerP handler) override {
    disown();
    handler_ = handler;
    typed_ = std::dynamic_pointer_cast<AsyncFdHandlerDef>(handler_);
  }
  int get_read_timeout() override { return fd_->get_read_timeout(); }
  int get_write_timeout() override { return fd_->get_write_timeout(); }
  int get_fd() override { return fd_->get_fd(); }

  // The handler's AsyncRead and AsyncWrite for this descriptor. Throw
  // Net::Error "AsyncFd: no asynchronous handler" when the handler was
  // replaced by another kind.
  void AsyncRead(MemBuff buffer, unsigned int n);
  void AsyncWrite(MemBuff buffer);
  // The handler's WriteNow for this descriptor.
  AsyncFdHandlerDef::WriteNowResult WriteNow(const iovec* vectors, int count,
                                             std::shared_ptr<const void> keep = nullptr,
                                             int kept = 0);

  // The wrapped descriptor's operations (Read, AsyncWrite, post_write,
  // WriteProgress, Close, LastErrStr, LastErrno).
  int read(MemBuff buffer, int n);
  int write(MemBuff buffer, bool& done);
  int writev(const iovec* vectors, int count, std::size_t& written);
  bool post_write();
  bool write_progress();
  void reset_write();
  // Marks the descriptor as closing (from then on no read or write can arm
  // it: they throw Net::Error "Invalid fd number"), leaves the poll loop,
  // closes the wrapped descriptor and then wakes the loop, so that a wait
  // that began before the close lets go of the connection at once.
  int Close();
  bool closing() const { return closing_.load(); }
  std::string LastErrStr() const;
  int LastErrno() const;

 private:
  AsyncFdHandlerDef& typed_handler() const;
  // The handler no longer belongs to this descriptor (unless it belongs to
  // another one already).
  void disown() {
    AsyncFdDef* self = this;
    if (typed_) typed_->owner_.compare_exchange_strong(self, nullptr);
  }

  HandlerP handler_;
  // handler_ as the asynchronous handler, or none for another kind: asked
  // for on every read and write, so the cast is made once per handler.
  std::shared_ptr<AsyncFdHandlerDef> typed_;
  std::shared_ptr<Fd_IO> fd_;
  std::weak_ptr<IPoller> poller_;
  std::atomic<bool> closing_{false};
};

}  // namespace Net
