// Tests and benchmarks: a protocol service on a local socket. Every accepted
// connection gets an AsyncServer whose handler answers each IPC command with
// a container holding the command id under tag 1 (and, when asked, a blob of
// the requested size under tag 2) — from the loop thread for odd ids, from a
// worker thread for even ids.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Loom/protocol/async_server.h"
#include "Loom/protocol/payload.h"
#include "libnet/acceptor.h"
#include "libnet/async_transport.h"
#include "libnet/local_socket.h"
#include "libnet/poll_loop.h"

namespace Loom {
namespace protocol {
namespace testing {

// Runs queued work on one thread of its own.
class Worker {
 public:
  Worker() : thread_([this] { Run(); }) {}
  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void Post(std::function<void()> work) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(work));
    }
    cv_.notify_all();
  }

 private:
  void Run() {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return done_ || !queue_.empty(); });
        if (queue_.empty()) return;
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool done_ = false;
  std::thread thread_;
};

class EchoHandler : public IAsyncServerHandlers {
 public:
  // The blob is made once: what is measured is the answer's way out, not
  // the making of its content.
  EchoHandler(Worker& worker, std::size_t blob_size)
      : worker_(worker),
        blob_(std::make_shared<const std::vector<unsigned char>>(blob_size, 0x5A)) {}

  void SetServer(const std::weak_ptr<AsyncServer>& server) { server_ = server; }

  void OnCommand(id_t, id_t id, id_t, id_t, id_t unique_id,
                 const fabric::Serialization::ConstContainerPtr&) override {
    if (auto s = server_.lock()) s->SendStatusCommand(id, unique_id, Error::BadMessage);
  }
  void OnEvent(id_t, id_t id, id_t, id_t, id_t unique_id,
               const fabric::Serialization::ConstContainerPtr&) override {
    if (auto s = server_.lock()) s->SendStatusEvent(id, unique_id, Error::NoError);
  }
  void OnIPCCommand(id_t id, id_t unique_id,
                    const fabric::Serialization::ConstContainerPtr&) override {
    // On the loop's thread the answer needs nothing kept for later: no
    // callable holding references to the server and the blob.
    if (id % 2) {
      Answer(server_, blob_, id, unique_id);
      return;
    }
    worker_.Post([server = server_, blob = blob_, id, unique_id] {
      Answer(server, blob, id, unique_id);
    });
  }
  void OnIPCEvent(id_t id, id_t unique_id,
                  const fabric::Serialization::ConstContainerPtr&) override {
    if (auto s = server_.lock()) s->SendStatusIPCEvent(id, unique_id, Error::NoError);
  }
  void OnError(const Error&) override {}

 private:
  static void Answer(const std::weak_ptr<AsyncServer>& server,
                     const std::shared_ptr<const std::vector<unsigned char>>& blob, id_t id,
                     id_t unique_id) {
    auto result = std::make_shared<PayloadContainer>();
    result->Set(fabric::Serialization::Tag(1, L"1"), static_cast<unsigned long long>(id));
    // Handed over, not copied: it goes out from where it is.
    if (!blob->empty()) result->SetShared(fabric::Serialization::Tag(2, L"2"), blob);
    if (auto s = server.lock()) s->SendIPCCommandRes(id, unique_id, result);
  }

  Worker& worker_;
  std::shared_ptr<const std::vector<unsigned char>> blob_;
  std::weak_ptr<AsyncServer> server_;
};

// The service: listening socket, poll loop on its own thread, one server per
// connection. Stops and joins in its destructor. With `timeout` (seconds, 1
// or more) every accepted connection carries it as its read and write
// time-out, as a product server's connections do.
class EchoService {
 public:
  explicit EchoService(const std::string& path, std::size_t blob_size = 0, int timeout = -1)
      : manager_(std::make_shared<Net::Manager>()), blob_size_(blob_size) {
    listener_ = std::make_shared<Net::LocalSocket>();
    if (listener_->Listen(Net::Net_addr<1>(path), 64) != 0)
      throw std::runtime_error("listen: " + listener_->LastErrStr());
    acceptor_ = std::make_unique<Net::Acceptor<Net::LocalSocket>>(
        listener_, manager_,
        [this, timeout](std::shared_ptr<Net::LocalSocket> socket,
                        std::weak_ptr<Net::IPoller> poller) {
          if (timeout > 0) socket->SetTimeouts(timeout, timeout);
          auto transport = Net::CreateAsyncServerTransport(socket, poller);
          auto handler = std::make_shared<EchoHandler>(worker_, blob_size_);
          auto server = std::make_shared<AsyncServer>();
          handler->SetServer(server);
          {
            std::lock_guard<std::mutex> lock(mutex_);
            transports_.push_back(transport);
          }
          server->Init(handler, transport);
        });
    loop_ = std::thread([this] { manager_->Start(false); });
  }

  ~EchoService() {
    manager_->Stop();
    loop_.join();
    acceptor_.reset();
  }

 private:
  std::shared_ptr<Net::Manager> manager_;
  std::size_t blob_size_;
  Worker worker_;
  std::shared_ptr<Net::LocalSocket> listener_;
  std::unique_ptr<Net::Acceptor<Net::LocalSocket>> acceptor_;
  std::mutex mutex_;
  std::vector<CommonFiles::Transport::AsyncTransportP> transports_;
  std::thread loop_;
};

}  // namespace testing
}  // namespace protocol
}  // namespace Loom
