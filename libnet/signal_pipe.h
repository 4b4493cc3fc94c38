// A self-pipe that turns signals into a readable descriptor of the poll
// loop: a signal handler only writes one byte ("x") to the pipe, and the work
// the signal asks for runs in the loop, in OnSignal.
#pragma once

#include <memory>

#include "libnet/fd_io.h"
#include "libnet/io_handler.h"

namespace Net {

class Signal : public IOHandler, public std::enable_shared_from_this<Signal> {
 public:
  explicit Signal(std::weak_ptr<IPoller> poller) : IOHandler(std::move(poller)) {}
  // Closes the write end; the read end belongs to the descriptor the poller
  // holds.
  ~Signal() override;

  // Creates the pipe (both ends non-blocking and close-on-exec) and
  // registers its read end for reading. Call once, while a shared_ptr owns
  // this object. Throws Net::Error "Can`t Create Pipe" or "Can`t set nonblock
  // for pipe fds".
  std::shared_ptr<Signal> Initialize();

  // One write of "x". A full pipe already holds a wake-up. Throws
  // Net::Error "Can`t write to pipe" for any other failure: not for signal
  // handlers, which call Notify.
  void SendSignal() const;
  // For signal handlers: one write of "x", errno kept, nothing thrown (a
  // failed write is lost: the loop is then woken by its next event).
  void Notify() const noexcept;

  // Drains the pipe, calls OnSignal once however many bytes were waiting,
  // and registers the read end again.
  void ReadReady(std::weak_ptr<Fd_IO> fd) override;
  // Meaningless for a self-pipe: each throws Net::Error "Imposible, ...".
  void ReadTimeout(std::weak_ptr<Fd_IO> fd) override;
  void WriteTimeout(std::weak_ptr<Fd_IO> fd) override;
  void WriteReady(std::weak_ptr<Fd_IO> fd) override;
  void WriteDone(std::weak_ptr<Fd_IO> fd, bool finished) override;
  bool Busy(std::weak_ptr<Fd_IO> fd) const override { return false; }
  // The poller shuts down: OnShutdown.
  void Shutdown(std::weak_ptr<Fd_IO> fd) override { OnShutdown(); }

  virtual void OnSignal() = 0;
  virtual void OnShutdown() {}

 protected:
  int fd_ = -1;  // the write end
};

}  // namespace Net
