// The descriptor class of the networking library: owns one system descriptor
// and performs every read, write, wait and mode change on it.
//
// Nothing here throws for a failed system call. Operations return a result
// code and keep the failure's text and errno in the object (LastErrStr,
// LastErrno) for the caller to build its own message:
//   0 done, 1 retry (would block; interrupted calls are restarted inside),
//   2 end of data ("Data EOF"), 3 time-out, 4 error.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <atomic>
#include <memory>
#include <string>

#include "libnet/mem_buff.h"
#include "libnet/poll_interfaces.h"

namespace Net {

template <class Addr, class Sock>
class SockCommon;
template <class Addr, class Sock>
class ConnectCommon;

// Named result codes of the I/O operations (which return plain int).
struct IoResult {
  enum Type { Done = 0, Retry = 1, Eof = 2, Timeout = 3, Failure = 4 };
};

class Fd_IO : public Fd, public std::enable_shared_from_this<Fd_IO> {
 public:
  // No handler, no descriptor, no time-outs, non-blocking.
  Fd_IO();
  // Takes ownership of `fd` (-1 for none) and, when there is one, gives it
  // the blocking mode at once.
  Fd_IO(HandlerP handler, int read_timeout, int write_timeout, int fd, bool blocking);
  // Closes the descriptor.
  ~Fd_IO() override;
  Fd_IO(const Fd_IO&) = delete;
  Fd_IO& operator=(const Fd_IO&) = delete;

  HandlerP get_handler() override { return handler_; }
  void set_handler(HandlerP handler) override { handler_ = handler; }
  int get_read_timeout() override { return read_timeout_; }
  // Sets both time-outs (seconds of the loop clock, below 1 for none); they
  // apply from the next registration with a poller. Call before the
  // descriptor is shared with another thread.
  void SetTimeouts(int read_timeout, int write_timeout) {
    read_timeout_ = read_timeout;
    write_timeout_ = write_timeout;
  }
  int get_write_timeout() override { return write_timeout_; }
  int get_fd() override { return fd_.load(); }

  // Reads at most n bytes into `buffer`; `count` is the number read.
  virtual int Read(char* buffer, unsigned int n, int& count);
  // Reads at most n bytes and appends them to the (shared) buffer.
  virtual int Read(MemBuff buffer, unsigned int n);
  // Writes the buffer's unread bytes once; `count` says how many went out
  // (0 is returned for a short write too). The buffer is left unchanged.
  // Throws Net::Error "Write operation in progress" during an AsyncWrite.
  virtual int Write(MemBuff buffer, int& count);
  virtual int Write(const char* data, unsigned int n, int& count);
  // Writes the bytes of `count` vectors once, in one system call; `written`
  // says how many went out. Results and errors as Write.
  int WriteV(const iovec* vectors, int count, std::size_t& written);
  // Waits until the descriptor is ready for `mask` (2 read, 4 write, 6 both)
  // or `milliseconds` pass (-1: no limit). 0 ready (also on hang-up or
  // error, which the next read or write reports), 3 time-out, 4 error.
  virtual int Poll(short mask, int milliseconds);
  // Writes what the descriptor takes now; `done` tells whether that was all.
  // Otherwise the rest is pending and post_write continues it when the
  // descriptor is writable. Throws Net::Error "Write operation in progress"
  // while a previous one is pending.
  virtual int AsyncWrite(MemBuff buffer, bool& done);
  // Sets or clears O_NONBLOCK; without a descriptor only records the mode,
  // which the operations that create one apply.
  virtual int Block(bool blocking);
  virtual int CloseExec(bool on);
  // Drops a pending write and closes the descriptor; returns 0.
  virtual int Close();
  virtual std::string LastErrStr() const { return last_error_; }
  virtual int LastErrno() const { return last_errno_; }
  virtual bool WriteProgress() { return write_in_progress_; }

  // Continues a pending AsyncWrite with one write. True while it goes on
  // (WriteProgress() turns false when the last byte is out; a write that
  // would block leaves it pending); false when none was pending or the write
  // failed (the pending bytes are then dropped).
  bool post_write();
  void reset_post_write();

  bool IsBlocking() const { return blocking_; }

 protected:
  // The only places where bytes meet the system; sockets replace them.
  // Return the system call's result (-1 with errno on failure).
  virtual ssize_t read_data(char* buffer, unsigned int n);
  virtual ssize_t write_data(const char* data, unsigned int n);
  virtual ssize_t writev_data(const iovec* vectors, int count);
  // Stores errno as the last error number.
  virtual void set_errno();
  // Sets the last error number to 0; the text stays.
  virtual void reset_errno();

  // Records a failure: `prefix` followed by the system's text for errno, and
  // errno as the number. errno is left as it was.
  void fail_with_errno(const std::string& prefix);
  void set_error_text(const std::string& text) { last_error_ = text; }
  // Takes ownership of a descriptor without applying any mode.
  void adopt_fd(int fd) {
    fd_ = fd;
    mode_known_ = false;
  }
  // Takes ownership of a descriptor this library has just made close-on-exec
  // and in the given blocking mode, so that asking for that mode again costs
  // no system call.
  void adopt_fd(int fd, bool blocking) {
    fd_ = fd;
    blocking_ = blocking;
    mode_known_ = true;
  }

 private:
  template <class Addr, class Sock>
  friend class SockCommon;
  template <class Addr, class Sock>
  friend class ConnectCommon;

  // Read/write result code for a failed call with errno set.
  static int RetryOrError();

  std::string last_error_;
  int last_errno_ = 0;
  bool blocking_ = false;
  // Whether the descriptor's O_NONBLOCK is known to match blocking_: it was
  // made in that mode or last set by Block. Nothing else changes it, as
  // nothing else owns the descriptor.
  bool mode_known_ = false;
  HandlerP handler_;
  // Atomic: a poll loop reads the number on its thread while another thread
  // may close the descriptor.
  std::atomic<int> fd_{-1};
  int read_timeout_ = -1;
  int write_timeout_ = -1;
  bool write_in_progress_ = false;
  int bytes_written_ = 0;
  MemBuff pending_;
};

typedef std::shared_ptr<Fd_IO> Fd_IOP;

// The descriptor behind a polled Fd as an Fd_IO. Keeps no reference: the
// caller holds one. Throws Net::Error "Cannot convert fd into Fd_IO" when the
// pointer expired or the object is not an Fd_IO.
Fd_IO* checked_Fd_IO(std::weak_ptr<Fd> fd);

}  // namespace Net
