// The supervisor's client and its command server on the two ends of a real
// local socket, with a stand-in handler; the server runs in the poll loop on
// a thread of its own.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/supervisor_client/supervisor_commands_sync.h"
#include "libnet/local_socket.h"
#include "libnet/sync_transport.h"
#include "common_files/testing/temp_folder.h"
#include "supervisor/src/supervisor/protocol/supervisor_server.h"
#include "supervisor/src/supervisor/protocol/testing/control_service.h"

namespace Loom {
namespace Supervisor {
namespace {

namespace S = Settings;
using Protocol::ErrorType;

// A small registry of products, answering as a supervisor would. It starts a
// product on a thread of its own and replies from there.
class StandInSupervisor : public ISupervisorAsyncHandlers {
 public:
  // A worker's reply callback may hold the last reference to this object, so
  // the test joins the workers, not the destructor.
  void JoinWorkers() {
    // A joinable std::thread that is destroyed ends the program, so the threads are joined before
    // the vector lets go of them.
    for (auto& t : workers) t.join();
    workers.clear();
  }

  // Taken around peers, errors and held, which the server's thread writes while the test waits on
  // them or checks them.
  std::mutex mutex;
  std::condition_variable changed;  // a call or an error was recorded
  std::vector<PeerCredentials> peers;
  std::vector<protocol::Error> errors;
  // Empty until CommandStopProduct fills it, which is what the second test waits for. The callback
  // keeps the server object alive, and that object holds this handler, so a callback left here
  // would keep both from being freed.
  ReplyFn<S::CommandError> held;  // StopProduct's reply, kept for the test
  std::vector<std::thread> workers;
  std::vector<S::ProductData> registered;
  bool stopped = false;

  // A second registration of the same productId is refused and leaves the first entry as it was.
  // The refusal travels inside an ordinary reply, so it doesn't show up in OnError.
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
  // The same request gives ProductNotFound before the product is registered and the address
  // afterwards; the test asks at both moments.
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
    // Looked up before the thread starts, so the worker needs nothing but its own copies of the
    // flag and of the reply callback and never reads the registry.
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
  // Fills either data or error and leaves the other at its default.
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
  // Throws without having replied, so the caller gets an answer only if the server itself produces
  // one from the exception.
  void CommandGetProductState(const PeerCredentials& peer, id_t, id_t, const S::ProductIdData&,
                              ReplyFn<S::TaskProcessStateData>) override {
    Seen(peer);
    throw std::runtime_error("registry is not open");
  }
  void CommandStopProduct(const PeerCredentials& peer, id_t, id_t, const S::ProductIdData&,
                          ReplyFn<S::CommandError> reply) override {
    {
      // The lock ends with this block because Seen takes the same non-recursive mutex. Storing the
      // callback before Seen notifies means that a waiter woken by that call finds it in place.
      std::lock_guard<std::mutex> guard(mutex);
      held = std::move(reply);
    }
    Seen(peer);
  }
  // The flag is set before the reply goes out, so a client that has returned from Stop can expect
  // it to be true.
  void CommandStop(const PeerCredentials& peer, ReplyFn<S::CommandError> reply) override {
    Seen(peer);
    stopped = true;
    reply(S::CommandError());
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
  void CommandSetProductSettings(const PeerCredentials&, id_t, id_t, const S::ProductData&,
                                 ReplyFn<S::CommandError>) override {}

  void OnError(const protocol::Error& error) override {
    {
      std::lock_guard<std::mutex> guard(mutex);
      errors.push_back(error);
    }
    changed.notify_all();
  }

  // Waits until `done` holds (checked under the lock).
  template <class Predicate>
  bool WaitFor(Predicate done) {
    // The predicate is tested before the first wait as well, so a call recorded earlier isn't
    // missed. It runs with the mutex held and must not lock it again. The result is false if the
    // condition still fails after 30 seconds.
    std::unique_lock<std::mutex> guard(mutex);
    // A safety net against a hang, not a time-out under test.
    return changed.wait_for(guard, std::chrono::seconds(30), done);
  }

 private:
  void Seen(const PeerCredentials& peer) {
    {
      std::lock_guard<std::mutex> guard(mutex);
      peers.push_back(peer);
    }
    changed.notify_all();
  }
  // The pointer refers into the vector and is good until the next registration, which may move the
  // elements. Null means that the id isn't registered.
  const S::ProductData* Find(int id) const {
    for (const auto& p : registered)
      if (p.productId == id) return &p;
    return nullptr;
  }
};

TEST(SupervisorServerSocketTest, ClientAndServerOverALocalSocket) {
  CommonFiles::testing::TempFolder folder;
  const std::string path = folder / "supervisor";
  auto handler = std::make_shared<StandInSupervisor>();
  // Declared before the client, so the socket is there to connect to, and the client is destroyed
  // first when the test ends.
  testing::ControlService service(path, handler);
  Supervisor<protocol::SyncClient> client(
      Net::CreateSyncClientTransport(Net::Net_addr<1>(path), -1));

  SupervisorCommandsSync& commands = client.Commands();
  S::BLAddress address;
  // Nothing is registered yet, so this must fail; the error arrives as a field of the reply and
  // not as an exception.
  commands.GetBLAddress(S::ProductIdData(1415), address);
  EXPECT_EQ(address.error.type, ErrorType::ProductNotFound);

  S::ProductData product;
  product.productId = 1415;
  product.path = L"/opt/brimvault/bin/bl";
  product.parameters = {L"--daemon"};
  product.environment = {L"LANG=C"};
  // Starts as an error, so that the success checked below has to come from the reply.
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
  // Product 7 was never registered, so the worker's thread sends a refusal this time.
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
  // A status other than 0 reaches the client's caller as a thrown protocol::Error, unlike a
  // CommandError, which is part of a normal reply.
  try {
    commands.GetProductState(S::ProductIdData(1415), state);
    ADD_FAILURE() << "no error";
  } catch (const protocol::Error& e) {
    EXPECT_EQ(e.Code(), protocol::Error::ProcessingError);
  }

  commands.Stop();
  EXPECT_TRUE(handler->stopped);
  handler->JoinWorkers();

  {
    std::lock_guard<std::mutex> guard(handler->mutex);
    // Two GetBLAddress, two RegisterProduct and two StartProduct calls, then one each of
    // GetProductList, GetProductSettings, GetProductState and Stop: ten in all.
    ASSERT_EQ(handler->peers.size(), 10u);
    for (const PeerCredentials& p : handler->peers) {
      // Both ends of the socket belong to this process, so the credentials recorded for the caller
      // are the test's own.
      EXPECT_EQ(p.pid, ::getpid());
      EXPECT_EQ(p.uid, ::getuid());
      EXPECT_EQ(p.gid, ::getgid());
    }
    // Just the exception from GetProductState counts as an error here. The refusals with
    // ProductAlreadyExists and ProductNotFound were normal replies.
    ASSERT_EQ(handler->errors.size(), 1u);
    EXPECT_EQ(handler->errors[0].Code(), protocol::Error::ProcessingError);
    EXPECT_EQ(handler->errors[0].Descr(), "registry is not open");
  }
}

TEST(SupervisorServerSocketTest, ReplyAfterTheClientHasGone) {
  CommonFiles::testing::TempFolder folder;
  const std::string path = folder / "supervisor";
  auto handler = std::make_shared<StandInSupervisor>();
  testing::ControlService service(path, handler);
  {
    // A caller that sends StopProduct and leaves without its answer.
    auto transport = Net::CreateSyncClientTransport(Net::Net_addr<1>(path), -1);
    // The request is put together by hand because the client's own StopProduct would block until
    // an answer came.
    protocol::CommandReq header;
    header.id = Commands::StopProduct;
    auto body = protocol::create_container();
    protocol::def_serialize(S::ProductIdData(1415), body);
    const protocol::MessageP request = protocol::Serialize(header, body);
    transport->Send({request->data(), request->data() + request->size()});
    // Waits inside the scope, so the connection stays open until the request has reached the
    // handler; leaving the scope then closes it.
    ASSERT_TRUE(handler->WaitFor([&] { return static_cast<bool>(handler->held); }));
  }
  // The reply must not be sent before the server has noticed the closed connection, or the order
  // of the errors checked below would be left to chance.
  ASSERT_TRUE(handler->WaitFor([&] { return !handler->errors.empty(); }));

  StandInSupervisor::ReplyFn<S::CommandError> reply;
  {
    std::lock_guard<std::mutex> guard(handler->mutex);
    // The callback is taken out under the lock but called after it is released: the late reply is
    // reported through OnError, which locks the same mutex and would deadlock.
    reply = std::move(handler->held);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly.
    handler->held = nullptr;
  }
  reply(S::CommandError());
  // Drops the reference through which the callback keeps the server object, and with it the
  // handler, alive.
  reply = nullptr;

  std::lock_guard<std::mutex> guard(handler->mutex);
  // First the disconnect itself, then the reply that could no longer be sent.
  ASSERT_EQ(handler->errors.size(), 2u);
  EXPECT_EQ(handler->errors[0].Code(), protocol::Error::PeerClosed);
  EXPECT_EQ(handler->errors[1].Code(), protocol::Error::TransportError);
  EXPECT_EQ(handler->errors[1].Descr(), "Connection has been already closed by client");
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
