// A poll-loop handler that turns the loop's generic calls into typed calls on
// an Fd_IO, and finishes pending asynchronous writes on its own.
#pragma once

#include <memory>

#include "libnet/fd_io.h"
#include "libnet/poll_interfaces.h"

namespace Net {

class IOHandler : public IHandler {
 public:
  explicit IOHandler(std::weak_ptr<IPoller> poller) : poller_(poller) {}

  // Each throws Net::Error "Cannot convert fd into Fd_IO" when the descriptor
  // is gone or is not an Fd_IO.
  bool busy(std::weak_ptr<Fd> fd) const override;
  void shutdown(std::weak_ptr<Fd> fd) override;
  void poll_in(std::weak_ptr<Fd> fd) override;
  // With an AsyncWrite pending: continues it, registers for writing again
  // while bytes remain, and reports WriteDone(true) when the last byte is
  // out or WriteDone(false) when the write failed. Otherwise WriteReady.
  void poll_out(std::weak_ptr<Fd> fd) override;
  void poll_in_timeout(std::weak_ptr<Fd> fd) override;
  void poll_out_timeout(std::weak_ptr<Fd> fd) override;

  virtual void WriteDone(std::weak_ptr<Fd_IO> fd, bool finished) = 0;
  virtual void ReadReady(std::weak_ptr<Fd_IO> fd) = 0;
  virtual void WriteReady(std::weak_ptr<Fd_IO> fd) = 0;
  virtual void ReadTimeout(std::weak_ptr<Fd_IO> fd) = 0;
  virtual void WriteTimeout(std::weak_ptr<Fd_IO> fd) = 0;
  virtual bool Busy(std::weak_ptr<Fd_IO> fd) const = 0;
  virtual void Shutdown(std::weak_ptr<Fd_IO> fd) = 0;

 protected:
  std::weak_ptr<IPoller> poller_;
};

}  // namespace Net
