// Accepting connections on a listening socket inside a poll loop.
#pragma once

#include <functional>
#include <memory>

#include "libnet/error.h"
#include "libnet/listen_socket.h"
#include "libnet/poll_interfaces.h"

namespace Net {

// Watches a listening socket (Sock: LocalSocket or NetSocket) with a poller
// from construction to destruction and hands every accepted connection, with
// the poller, to a callback on the poll loop's thread. One readiness event
// accepts at most one connection. A failed accept is silent: no callback, no
// exception; the listening socket's LastErrStr says why.
template <class Sock>
class Acceptor {
 public:
  typedef std::function<void(std::shared_ptr<Sock>, std::weak_ptr<IPoller>)> AcceptCallback;

  class HandleListen : public ListenHandler {
   public:
    HandleListen(std::weak_ptr<Sock> socket, std::weak_ptr<IPoller> poller, AcceptCallback callback)
        : socket_(socket), callback_(std::move(callback)), poller_(poller) {}

    void poll_in(std::weak_ptr<Fd>) override {
      std::shared_ptr<Sock> listener = socket_.lock();
      if (!listener) return;
      auto client = std::make_shared<Sock>();
      // A connection that fails here goes with `client`.
      if (listener->Accept(client) == 0 && callback_) callback_(client, poller_);
    }

   private:
    std::weak_ptr<Sock> socket_;
    AcceptCallback callback_;
    std::weak_ptr<IPoller> poller_;
  };

  // `socket` must listen already (Listen) and the poller must exist; both
  // are checked, with Net::Error "Acceptor: the socket does not listen" and
  // "Acceptor: the poller does not exist".
  Acceptor(std::shared_ptr<Sock> socket, std::weak_ptr<IPoller> poller, AcceptCallback callback)
      : poller_(poller), socket_(socket) {
    if (!socket_ || socket_->get_fd() < 0) throw Error("Acceptor: the socket does not listen");
    std::shared_ptr<IPoller> strong = poller_.lock();
    if (!strong) throw Error("Acceptor: the poller does not exist");
    auto handler = std::make_shared<HandleListen>(socket_, poller_, std::move(callback));
    watched_ = std::make_shared<ListenSocket>(handler, socket_->get_fd());
    strong->SetPoll(std::weak_ptr<ListenSocket>(watched_));
  }

  // Stops watching; the listening socket closes when its last owner lets it
  // go.
  virtual ~Acceptor() {
    if (auto strong = poller_.lock()) strong->RemovePoll(std::weak_ptr<Fd>(watched_));
  }

  Acceptor(const Acceptor&) = delete;
  Acceptor& operator=(const Acceptor&) = delete;

 private:
  std::weak_ptr<IPoller> poller_;
  std::shared_ptr<Sock> socket_;
  std::shared_ptr<ListenSocket> watched_;
};

}  // namespace Net
