// A local socket served on a loop thread of its own: every accepted
// connection gets a request-protocol server whose handlers the owner makes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Loom/protocol/async_server.h"
#include "common_files/transport/async_transport.h"
#include "libnet/acceptor.h"
#include "libnet/local_socket.h"
#include "libnet/poll_loop.h"

namespace Standins {

class LocalServingLoop {
 public:
  // The handlers of one connection, given the server that answers on it.
  using MakeHandlers = std::function<std::shared_ptr<Loom::protocol::IAsyncServerHandlers>(
      const std::weak_ptr<Loom::protocol::AsyncServer>&)>;

  // Listens on `path` and serves at once. Throws std::runtime_error when the
  // socket cannot listen.
  LocalServingLoop(const std::string& path, MakeHandlers make);
  // Stops the loop and joins its thread; open connections are dropped.
  ~LocalServingLoop();
  LocalServingLoop(const LocalServingLoop&) = delete;
  LocalServingLoop& operator=(const LocalServingLoop&) = delete;

  // Blocks until the loop ends (Stop from another thread or a signal handler).
  void Wait();
  void Stop();

 private:
  MakeHandlers make_;
  std::shared_ptr<Net::Manager> manager_;
  std::shared_ptr<Net::LocalSocket> listener_;
  std::unique_ptr<Net::Acceptor<Net::LocalSocket>> acceptor_;
  std::vector<CommonFiles::Transport::AsyncTransportP> transports_;  // loop thread only
  std::thread loop_;
};

}  // namespace Standins
