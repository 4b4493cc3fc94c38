// What the poll loop watches for a listening descriptor.
#pragma once

#include <memory>

#include "libnet/poll_interfaces.h"

namespace Net {

// Base of the handlers of listening sockets: only poll_in (a connection is
// waiting) matters, the rest does nothing.
class ListenHandler : public IHandler {
 public:
  bool busy(std::weak_ptr<Fd>) const override { return false; }
  void shutdown(std::weak_ptr<Fd>) override {}
  void poll_out(std::weak_ptr<Fd>) override {}
  void poll_in_timeout(std::weak_ptr<Fd>) override {}
  void poll_out_timeout(std::weak_ptr<Fd>) override {}
};

// A listening descriptor as the poller sees it. It does not own the
// descriptor: the socket that listens closes it. Pollers tell it from other
// descriptors by its dynamic type.
class ListenSocket : public Fd {
 public:
  ListenSocket(std::shared_ptr<ListenHandler> handler, int fd) : handler_(handler), fd_(fd) {}

  HandlerP get_handler() override { return handler_; }
  void set_handler(HandlerP handler) override { handler_ = handler; }
  int get_read_timeout() override { return -1; }  // a listener has no time-outs
  int get_write_timeout() override { return -1; }
  int get_fd() override { return fd_; }

 private:
  HandlerP handler_;
  int fd_;
};

}  // namespace Net
