// A handler base for descriptors that only need their descriptor number:
// the poll loop's generic calls become calls with get_fd().
#pragma once

#include <memory>

#include "libnet/poll_interfaces.h"

namespace Net {

class NullHandler : public IHandler {
 public:
  // Never busy; time-outs are ignored.
  bool busy(std::weak_ptr<Fd>) const override { return false; }
  void shutdown(std::weak_ptr<Fd> fd) override {
    if (auto strong = fd.lock()) Shutdown(strong->get_fd());
  }
  void poll_in(std::weak_ptr<Fd> fd) override {
    if (auto strong = fd.lock()) ReadReady(strong->get_fd());
  }
  void poll_out(std::weak_ptr<Fd> fd) override {
    if (auto strong = fd.lock()) WriteReady(strong->get_fd());
  }
  void poll_in_timeout(std::weak_ptr<Fd>) override {}
  void poll_out_timeout(std::weak_ptr<Fd>) override {}

  virtual void Shutdown(int fd) = 0;
  virtual void ReadReady(int fd) = 0;
  virtual void WriteReady(int fd) = 0;
};

}  // namespace Net
