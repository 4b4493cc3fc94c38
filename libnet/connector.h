// Opening a client connection with callbacks for success and failure.
#pragma once

#include <functional>
#include <memory>

#include "libnet/error.h"
#include "libnet/poll_interfaces.h"

namespace Net {

namespace Proxy {

// Forwards the outcome of a connection attempt to one of two functions.
template <class Sock>
class ConnectCallback_Proxy {
 public:
  typedef std::function<void(std::shared_ptr<Sock>)> Callback;

  ConnectCallback_Proxy(Callback done, Callback error)
      : done_(std::move(done)), error_(std::move(error)) {}

  void ConnectDone(std::shared_ptr<Sock> socket) {
    if (done_) done_(socket);
  }
  void ConnectError(std::shared_ptr<Sock> socket) {
    if (error_) error_(socket);
  }

 private:
  Callback done_;
  Callback error_;
};

}  // namespace Proxy

// Connects on the caller's thread; keeps nothing.
template <class Sock, class ProxyT>
class Connector {
 public:
  explicit Connector(std::weak_ptr<IPoller>) {}

  // Connects `socket` to `address` (blocking until the system accepts or
  // refuses) and calls exactly one of the proxy's ConnectDone (the socket is
  // then connected, non-blocking and close-on-exec) and ConnectError (the
  // socket has no descriptor; its LastErrStr says why, e.g. "connect(): ...")
  // before returning. Throws Net::Error for a null socket or proxy.
  template <class Addr>
  void Connect(std::shared_ptr<Sock> socket, const Addr& address, std::shared_ptr<ProxyT> proxy) {
    if (!socket || !proxy) throw Error("Connect: no socket or no callbacks");
    if (socket->Connect(address) != 0) {
      proxy->ConnectError(socket);
      return;
    }
    if (socket->Block(false) != 0) {
      socket->Close();
      proxy->ConnectError(socket);
      return;
    }
    proxy->ConnectDone(socket);
  }
};

}  // namespace Net
