// The event counter (eventfd) through which other threads wake a waiting
// poll loop.
#pragma once

#include <atomic>
#include <memory>

#include "libnet/null_handler.h"
#include "libnet/poll_interfaces.h"

namespace Net {

// The registration of an interrupter's descriptor with its loop. It is
// registered again whenever the loop no longer watches it (after every
// wake-up, since a read event clears the read interest).
class NullFd : public Fd {
 public:
  NullFd(HandlerP handler, int fd) : handler_(handler), fd_(fd) {}

  HandlerP get_handler() override { return handler_; }
  void set_handler(HandlerP handler) override { handler_ = handler; }
  int get_read_timeout() override { return -1; }
  int get_write_timeout() override { return -1; }
  int get_fd() override { return fd_; }

 private:
  HandlerP handler_;
  int fd_;
};

// A non-blocking event counter with a "broken" flag meaning "a wake-up is
// pending". break_ may be called from any thread; clear and set only by the
// loop's thread. The flag keeps every break_ after the first of a cycle, and
// every clear without a pending wake-up, free of system calls. Failures throw
// Net::Error "Interrupter: " followed by the system's text.
class Interrupter : public NullHandler, public std::enable_shared_from_this<Interrupter> {
 public:
  Interrupter();
  ~Interrupter() override;
  Interrupter(const Interrupter&) = delete;
  Interrupter& operator=(const Interrupter&) = delete;

  // Makes the descriptor readable (once: nothing more while a wake-up is
  // pending).
  void break_();
  // Takes the pending wake-up, when there is one.
  void clear();
  // The registration of the descriptor, made on first use; the owner
  // registers it for reading whenever it no longer watches it.
  std::shared_ptr<NullFd> registration();

  void Shutdown(int) override {}
  void ReadReady(int) override { clear(); }
  // Throws Net::Error "Interrupter: WriteReady()": nobody asks to write here.
  void WriteReady(int) override;

  // The descriptor the loop polls for reading.
  int read_end() const { return fd_; }

 private:
  const int fd_;
  // Kept by the owner's descriptor list while registered; the loop's thread
  // only.
  std::weak_ptr<NullFd> registration_;
  std::atomic<bool> broken_{false};
};

}  // namespace Net
