/*
 * Accepts connections on a local socket and wires each to a transport and a protocol server. The
 * constructor builds listener, acceptor and thread in that order; the destructor ends the loop
 * before it drops the acceptor. The list of transports serves counting alone.
 */
#include "standins/local_serving_loop.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "libnet/async_transport.h"

namespace Standins {

LocalServingLoop::LocalServingLoop(const std::string& path, MakeHandlers make, std::size_t budget)
    : make_(std::move(make)),
      budget_(std::make_shared<Net::ServerBudget>(budget)),
      manager_(std::make_shared<Net::Manager>()) {
  listener_ = std::make_shared<Net::LocalSocket>();
  if (listener_->Listen(Net::Net_addr<1>(path), 16) != 0)
    throw std::runtime_error("cannot listen on " + path + ": " + listener_->LastErrStr());
  acceptor_ = std::make_unique<Net::Acceptor<Net::LocalSocket>>(
      listener_, manager_,
      [this](std::shared_ptr<Net::LocalSocket> socket, std::weak_ptr<Net::IPoller> poller) {
        Net::ServerLimits limits;
        limits.max_unsent = Net::kServerUnsentLimit;
        // One budget shared by all connections, so a big request on one leaves less for the
        // others.
        limits.budget = budget_;
        auto transport = Net::CreateAsyncServerTransport(socket, poller, limits);
        auto server = std::make_shared<Loom::protocol::AsyncServer>();
        auto handlers = make_(server);
        {
          CommonFiles::MutexLock lock(mutex_);
          // Pruned at each accept, so entries of ended connections don't pile up.
          transports_.erase(std::remove_if(transports_.begin(), transports_.end(),
                                           [](const auto& weak) { return weak.expired(); }),
                            transports_.end());
          transports_.push_back(transport);
        }
        // The first read is armed here: from now on the loop holds the
        // connection, until it ends.
        server->Init(handlers, transport);
      });
  // Started last: a throw above leaves no joinable thread behind.
  loop_ = std::thread([this] { manager_->Start(false); });
}

LocalServingLoop::~LocalServingLoop() {
  Stop();
  Wait();
  // After the join, as the acceptor's callback uses this object.
  acceptor_.reset();
}

void LocalServingLoop::Stop() { manager_->Stop(); }

std::size_t LocalServingLoop::Connections() const {
  CommonFiles::MutexLock lock(mutex_);
  // Skips expired entries not yet pruned: three entries, one expired, give 2.
  return static_cast<std::size_t>(std::count_if(
      transports_.begin(), transports_.end(), [](const auto& weak) { return !weak.expired(); }));
}

void LocalServingLoop::Wait() {
  // A second call, as from the destructor after an owner's Wait, finds nothing to join.
  if (loop_.joinable()) loop_.join();
}

}  // namespace Standins
