// The supervisor's client and its command server on the two ends of a real
// local socket, with a stand-in handler. The server side's asynchronous
// transport is a reader thread over the accepted socket.
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/supervisor_client/supervisor_commands_sync.h"
#include "libnet/error.h"
#include "libnet/local_socket.h"
#include "libnet/sync_transport.h"
#include "libnet/testing/temp_folder.h"
#include "supervisor/src/supervisor/protocol/supervisor_server.h"

namespace Loom {
namespace Supervisor {
namespace {

namespace S = Settings;
namespace Transport = CommonFiles::Transport;
using Protocol::ErrorType;

// An asynchronous transport over a connected socket: a thread reads one
// packet per outstanding receive; sends write at once from the caller. The
// protocol server may hold the last reference for a moment on the reader
// thread, so the test stops the thread itself with Stop.
class ThreadTransport : public Transport::IAsyncTransport {
 public:
  explicit ThreadTransport(Net::LocalSocketP socket)
      : socket_(socket),
        reader_(Net::CreateSyncServerTransport(socket)),
        writer_(Net::CreateSyncServerTransport(socket)),
        thread_([this] { Read(); }) {}

  ~ThreadTransport() override {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) Stop();
  }

  // Ends the connection and the reader thread.
  void Stop() {
    ::shutdown(socket_->get_fd(), SHUT_RDWR);
    {
      std::lock_guard<std::mutex> guard(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void AsyncSend(Transport::ByteRange payload, SendCallback done) override {
    Transport::Error outcome;
    try {
      writer_->Send(payload);
    } catch (const Net::Error& e) {
      outcome = Transport::Error(e.what());
    }
    if (done) done(outcome);
  }

  void AsyncRecv(RecvCallback on_packet) override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      waiting_ = std::move(on_packet);
    }
    wake_.notify_all();
  }

  void Shutdown() override { ::shutdown(socket_->get_fd(), SHUT_RDWR); }

 private:
  void Read() {
    for (;;) {
      RecvCallback callback;
      bool stop = false;
      {
        std::unique_lock<std::mutex> guard(mutex_);
        wake_.wait(guard, [this] { return stopping_ || waiting_; });
        callback = std::move(waiting_);
        waiting_ = nullptr;
        stop = stopping_;
      }
      if (stop) {
        // The outstanding receive learns that the connection ended.
        if (callback)
          callback(Transport::Error(Transport::ErrorReason::PeerClosed), {nullptr, nullptr});
        return;
      }
      try {
        const Transport::ByteRange packet = reader_->Recv();
        callback(Transport::Error(), packet);
      } catch (const Net::Error&) {
        callback(Transport::Error(Transport::ErrorReason::PeerClosed), {nullptr, nullptr});
        return;
      }
    }
  }

  Net::LocalSocketP socket_;
  Transport::SyncTransportP reader_;
  Transport::SyncTransportP writer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  RecvCallback waiting_;
  bool stopping_ = false;
  std::thread thread_;
};

// A small registry of products, answering as a supervisor would. It starts a
// product on a thread of its own and replies from there.
class StandInSupervisor : public ISupervisorAsyncHandlers {
 public:
  // A worker's reply callback may hold the last reference to this object, so
  // the test joins the workers, not the destructor.
  void JoinWorkers() {
    for (auto& t : workers) t.join();
    workers.clear();
  }

  std::mutex mutex;
  std::vector<PeerCredentials> peers;
  std::vector<protocol::Error> errors;
  std::vector<std::thread> workers;
  std::vector<S::ProductData> registered;
  bool stopped = false;

  void CommandRegisterProduct(const PeerCredentials& peer, id_t, id_t,
                              const S::ProductData& request,
                              ReplyFn<S::CommandError> reply) override {
    Seen(peer);
    for (const auto& p : registered)
      if (p.productId == request.productId)
        return reply(S::CommandError(ErrorType::ProductAlreadyExists, L"registered"));
    registered.push_back(request);
    reply(S::CommandError());
  }
  void CommandGetBLAddress(const PeerCredentials& peer, id_t, id_t,
                           const S::ProductIdData& request,
                           ReplyFn<S::BLAddress> reply) override {
    Seen(peer);
    if (Find(request.productId)) return reply(S::BLAddress(L"/var/run/bl_1415"));
    reply(S::BLAddress(S::CommandError(ErrorType::ProductNotFound)));
  }
  void CommandStartProduct(const PeerCredentials& peer, id_t, id_t,
                           const S::ProductIdData& request,
                           ReplyFn<S::CommandError> reply) override {
    Seen(peer);
    const bool known = Find(request.productId) != nullptr;
    workers.emplace_back([reply, known] {
      reply(known ? S::CommandError() : S::CommandError(ErrorType::ProductNotFound));
    });
  }
  void CommandGetProductList(const PeerCredentials& peer, id_t, id_t,
                             ReplyFn<S::ProductListResultData> reply) override {
    Seen(peer);
    S::ProductListResultData list;
    for (const auto& p : registered)
      list.products.push_back(std::make_shared<S::ProductIdData>(p.productId));
    reply(list);
  }
  void CommandGetProductSettings(const PeerCredentials& peer, id_t, id_t,
                                 const S::ProductIdData& request,
                                 ReplyFn<S::ProductResultData> reply) override {
    Seen(peer);
    S::ProductResultData result;
    if (const S::ProductData* p = Find(request.productId))
      result.data = *p;
    else
      result.error = S::CommandError(ErrorType::ProductNotFound);
    reply(result);
  }
  void CommandGetProductState(const PeerCredentials& peer, id_t, id_t, const S::ProductIdData&,
                              ReplyFn<S::TaskProcessStateData>) override {
    Seen(peer);
    throw std::runtime_error("registry is not open");
  }
  void CommandStop(const PeerCredentials& peer, std::function<void()> reply) override {
    Seen(peer);
    stopped = true;
    reply();
  }

  // Not used by this test's client.
  void CommandStartTaskProcess(const PeerCredentials&, id_t, id_t, const S::StartTaskProcessData&,
                               ReplyFn<S::ResultData>) override {}
  void CommandStopTaskProcess(const PeerCredentials&, id_t, id_t, const S::TaskProcessIdData&,
                              ReplyFn<S::CommandError>) override {}
  void CommandGetTaskProcessList(const PeerCredentials&, id_t, id_t, const S::ProductIdData&,
                                 ReplyFn<S::TaskListResultData>) override {}
  void CommandUnregisterProduct(const PeerCredentials&, id_t, id_t, const S::ProductIdData&,
                                ReplyFn<S::CommandError>) override {}
  void CommandStopProduct(const PeerCredentials&, id_t, id_t, const S::ProductIdData&,
                          ReplyFn<S::CommandError>) override {}
  void CommandSetProductSettings(const PeerCredentials&, id_t, id_t, const S::ProductData&,
                                 ReplyFn<S::CommandError>) override {}

  void OnError(const protocol::Error& error) override {
    std::lock_guard<std::mutex> guard(mutex);
    errors.push_back(error);
  }

 private:
  void Seen(const PeerCredentials& peer) {
    std::lock_guard<std::mutex> guard(mutex);
    peers.push_back(peer);
  }
  const S::ProductData* Find(int id) const {
    for (const auto& p : registered)
      if (p.productId == id) return &p;
    return nullptr;
  }
};

TEST(SupervisorServerSocketTest, ClientAndServerOverALocalSocket) {
  Net::testing::TempFolder folder;
  const std::string path = folder / "supervisor";
  auto listener = std::make_shared<Net::LocalSocket>();
  ASSERT_EQ(listener->Listen(Net::Net_addr<1>(path), 5), 0) << listener->LastErrStr();
  ASSERT_EQ(listener->Block(true), 0);

  // The connection completes in the listener's backlog; accepting it after
  // is the supervisor's side.
  Supervisor<protocol::SyncClient> client(
      Net::CreateSyncClientTransport(Net::Net_addr<1>(path), -1));
  auto accepted = std::make_shared<Net::LocalSocket>();
  ASSERT_EQ(listener->Accept(accepted), 0) << listener->LastErrStr();
  PeerCredentials peer;
  ASSERT_EQ(accepted->GetPeerCredentials(peer), 0) << accepted->LastErrStr();

  auto handler = std::make_shared<StandInSupervisor>();
  auto transport = std::make_shared<ThreadTransport>(accepted);
  Supervisor<protocol::AsyncServer>::Start(transport, handler, peer);

  SupervisorCommandsSync& commands = client.Commands();
  S::BLAddress address;
  commands.GetBLAddress(S::ProductIdData(1415), address);
  EXPECT_EQ(address.error.type, ErrorType::ProductNotFound);

  S::ProductData product;
  product.productId = 1415;
  product.path = L"/opt/brimvault/bin/bl";
  product.parameters = {L"--daemon"};
  product.environment = {L"LANG=C"};
  S::CommandError outcome(ErrorType::Unknown);
  commands.RegisterProduct(product, outcome);
  EXPECT_TRUE(outcome.IsOk());
  commands.RegisterProduct(product, outcome);
  EXPECT_EQ(outcome.type, ErrorType::ProductAlreadyExists);
  EXPECT_EQ(outcome.message, L"registered");

  commands.GetBLAddress(S::ProductIdData(1415), address);
  EXPECT_TRUE(address.error.IsOk());
  EXPECT_EQ(address.address, L"/var/run/bl_1415");

  // Answered later, from another thread.
  commands.StartProduct(S::ProductIdData(1415), outcome);
  EXPECT_TRUE(outcome.IsOk());
  commands.StartProduct(S::ProductIdData(7), outcome);
  EXPECT_EQ(outcome.type, ErrorType::ProductNotFound);

  S::ProductListResultData list;
  commands.GetProductList(list);
  ASSERT_EQ(list.products.size(), 1u);
  EXPECT_EQ(list.products[0]->productId, 1415);

  S::ProductResultData settings;
  commands.GetProductSettings(S::ProductIdData(1415), settings);
  EXPECT_EQ(settings.data, product);

  // A handler that throws: the caller gets status 5 instead of waiting.
  S::TaskProcessStateData state;
  try {
    commands.GetProductState(S::ProductIdData(1415), state);
    ADD_FAILURE() << "no error";
  } catch (const protocol::Error& e) {
    EXPECT_EQ(e.Code(), protocol::Error::ProcessingError);
  }

  commands.Stop();
  EXPECT_TRUE(handler->stopped);
  handler->JoinWorkers();
  transport->Stop();

  {
    std::lock_guard<std::mutex> guard(handler->mutex);
    ASSERT_EQ(handler->peers.size(), 10u);
    for (const PeerCredentials& p : handler->peers) {
      EXPECT_EQ(p.pid, ::getpid());
      EXPECT_EQ(p.uid, ::getuid());
      EXPECT_EQ(p.gid, ::getgid());
    }
    // The handler's failure, then the end of the connection.
    ASSERT_EQ(handler->errors.size(), 2u);
    EXPECT_EQ(handler->errors[0].Code(), protocol::Error::ProcessingError);
    EXPECT_EQ(handler->errors[0].Descr(), "registry is not open");
    EXPECT_EQ(handler->errors[1].Code(), protocol::Error::PeerClosed);
  }
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
