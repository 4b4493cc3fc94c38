// A local socket served on a loop thread of its own: every accepted
// connection gets a request-protocol server whose handlers the owner makes.
//
// A connection lives as long as the loop has a read or write of it armed:
// once the peer closes it, or sends a packet header above the packet limit
// (the stream cannot be read on), it is closed and everything it held (its
// receive buffer grown for a big packet included) is freed. The loop keeps
// no reference of its own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Loom/protocol/async_server.h"
#include "common_files/mutex.h"
#include "common_files/transport/async_transport.h"
#include "common_files/transport/limits.h"
#include "libnet/async_transport.h"
#include "libnet/acceptor.h"
#include "libnet/local_socket.h"
#include "libnet/poll_loop.h"

namespace Standins {

class LocalServingLoop {
 public:
  // The handlers of one connection, given the server that answers on it.
  using MakeHandlers = std::function<std::shared_ptr<Loom::protocol::IAsyncServerHandlers>(
      const std::weak_ptr<Loom::protocol::AsyncServer>&)>;

  // What all connections together may hold (requests buffered, answers
  // queued): room for one request of the framing's largest size beside the
  // others'.
  static constexpr std::size_t kBudget = 2 * std::size_t{CommonFiles::Transport::kMaxPacketLength};

  // Listens on `path` and serves at once, keeping every connection to the
  // server limits of libnet/async_transport.h within `budget` bytes. Throws
  // std::runtime_error when the socket cannot listen.
  LocalServingLoop(const std::string& path, MakeHandlers make, std::size_t budget = kBudget);
  // Stops the loop and joins its thread; open connections are dropped.
  ~LocalServingLoop();
  LocalServingLoop(const LocalServingLoop&) = delete;
  LocalServingLoop& operator=(const LocalServingLoop&) = delete;

  // Blocks until the loop ends (Stop from another thread or a signal handler).
  void Wait();
  void Stop();

  // The connections still open, and the bytes they hold. Any thread.
  std::size_t Connections() const;
  std::size_t Held() const { return budget_->held.load(); }

 private:
  MakeHandlers make_;
  std::shared_ptr<Net::ServerBudget> budget_;
  std::shared_ptr<Net::Manager> manager_;
  std::shared_ptr<Net::LocalSocket> listener_;
  std::unique_ptr<Net::Acceptor<Net::LocalSocket>> acceptor_;
  mutable CommonFiles::Mutex mutex_;
  // Weak: the loop keeps an open connection alive, nothing else.
  std::vector<std::weak_ptr<CommonFiles::Transport::IAsyncTransport>> transports_
      GUARDED_BY(mutex_);
  std::thread loop_;
};

}  // namespace Standins
