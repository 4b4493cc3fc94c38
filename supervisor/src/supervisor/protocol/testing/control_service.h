// Tests only: the supervisor's listening side without the supervisor. A local
// listening socket in a poll loop on a thread of its own; every accepted
// connection is served by a control-command server with the given handler,
// which gets the caller's credentials as the kernel recorded them.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "libnet/acceptor.h"
#include "libnet/async_transport.h"
#include "libnet/local_socket.h"
#include "libnet/poll_loop.h"
#include "supervisor/src/supervisor/protocol/supervisor_server.h"

namespace Loom {
namespace Supervisor {
namespace testing {

class ControlService {
 public:
  // Listens on `path`; throws std::runtime_error when it cannot.
  ControlService(const std::string& path, ISupervisorAsyncHandlersP handler)
      : manager_(std::make_shared<Net::Manager>()), handler_(std::move(handler)) {
    listener_ = std::make_shared<Net::LocalSocket>();
    if (listener_->Listen(Net::Net_addr<1>(path), 5) != 0)
      throw std::runtime_error("listen: " + listener_->LastErrStr());
    acceptor_ = std::make_unique<Net::Acceptor<Net::LocalSocket>>(
        listener_, manager_,
        [this](std::shared_ptr<Net::LocalSocket> socket, std::weak_ptr<Net::IPoller> poller) {
          PeerCredentials peer;
          if (socket->GetPeerCredentials(peer) != 0) return;
          auto transport = Net::CreateAsyncServerTransport(socket, poller);
          transports_.push_back(transport);
          Supervisor<protocol::AsyncServer>::Start(transport, handler_, peer);
        });
    loop_ = std::thread([this] { manager_->Start(false); });
  }

  ~ControlService() {
    manager_->Stop();
    loop_.join();
    acceptor_.reset();
  }

  ControlService(const ControlService&) = delete;
  ControlService& operator=(const ControlService&) = delete;

 private:
  std::shared_ptr<Net::Manager> manager_;
  ISupervisorAsyncHandlersP handler_;
  Net::LocalSocketP listener_;
  std::unique_ptr<Net::Acceptor<Net::LocalSocket>> acceptor_;
  std::vector<CommonFiles::Transport::AsyncTransportP> transports_;  // loop thread only
  std::thread loop_;
};

}  // namespace testing
}  // namespace Supervisor
}  // namespace Loom
