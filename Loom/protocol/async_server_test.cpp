/*
 * Drives the asynchronous server over an in-memory transport and checks the bytes it writes and
 * the reports its handler receives. A delivered packet is decoded and reaches the recording
 * handler before Deliver returns; the test, or its on_request hook, then answers through the
 * server, and the bytes land in transport->sent. Written answers also report to OnError, so
 * expected error lists contain "0 " entries for successes. Everything runs on the test's own
 * thread, apart from one helper thread in the lock test, so results can be compared right after
 * each call.
 */
#include "Loom/protocol/async_server.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/payload.h"
#include "Loom/protocol/testing/memory_async_transport.h"
#include "Loom/protocol/testing/memory_transport.h"
#include "fabric/error/error.h"

namespace Loom {
namespace protocol {
namespace {

using testing::FromHex;
using testing::MemoryAsyncTransport;
using Bytes = std::vector<unsigned char>;

// One request as the handler saw it. The payload is kept only as present or absent, and the
// protocol and task ids are dropped.
struct Call {
  std::string kind;
  id_t id;
  id_t unique_id;
  bool has_payload;
};

// Records what the server hands over; `on_request` decides what a request does.
class Handler : public IAsyncServerHandlers {
 public:
  void OnCommand(id_t, id_t id, id_t, id_t, id_t unique_id,
                 const fabric::Serialization::ConstContainerPtr& payload) override {
    Handle({"command", id, unique_id, payload != nullptr});
  }
  void OnEvent(id_t, id_t id, id_t, id_t, id_t unique_id,
               const fabric::Serialization::ConstContainerPtr& payload) override {
    Handle({"event", id, unique_id, payload != nullptr});
  }
  void OnIPCCommand(id_t id, id_t unique_id,
                    const fabric::Serialization::ConstContainerPtr& payload) override {
    Handle({"ipc command", id, unique_id, payload != nullptr});
  }
  void OnIPCEvent(id_t id, id_t unique_id,
                  const fabric::Serialization::ConstContainerPtr& payload) override {
    Handle({"ipc event", id, unique_id, payload != nullptr});
  }
  // Stores the code, a space and the description, so a successful write, which has no text, is
  // recorded as "0 ".
  void OnError(const Error& error) override {
    errors.push_back(std::to_string(error.Code()) + " " + error.Descr());
  }

  // Records the call before running the hook, so a request whose hook throws is still counted; the
  // exception passes on into the server.
  void Handle(const Call& call) {
    calls.push_back(call);
    if (on_request) on_request(call);
  }

  std::vector<Call> calls;
  std::vector<std::string> errors;
  // Empty by default: the request then stays waiting until the test answers it itself.
  std::function<void(const Call&)> on_request;
};

// The payload is an empty container, not null, so a stream follows the 20-byte header and the
// handler sees a payload.
Bytes IpcCommand(id_t id, id_t unique_id) {
  IPCCommandReq header;
  header.id = id;
  header.unique_id = unique_id;
  return *Serialize(header, create_container());
}

// The task ids keep their default of 0; the handler ignores them.
Bytes Command(id_t id, id_t unique_id) {
  CommandReq header;
  header.protocol_id = 1415;
  header.id = id;
  header.unique_id = unique_id;
  return *Serialize(header, create_container());
}

// The server has to be held by a shared_ptr before Init runs, hence the member initializers here
// and the call in SetUp.
class AsyncServerTest : public ::testing::Test {
 protected:
  void SetUp() override { server->Init(handler, transport); }

  std::shared_ptr<MemoryAsyncTransport> transport = std::make_shared<MemoryAsyncTransport>();
  std::shared_ptr<Handler> handler = std::make_shared<Handler>();
  AsyncServerP server = std::make_shared<AsyncServer>();
};

TEST_F(AsyncServerTest, CommandAnswerCarriesHeaderAndResult) {
  transport->Deliver(Command(3, 7));
  ASSERT_EQ(handler->calls.size(), 1u);
  EXPECT_EQ(handler->calls[0].unique_id, 7u);
  EXPECT_TRUE(handler->calls[0].has_payload);

  auto result = create_container();
  result->Set(fabric::Serialization::Tag(1, L"1"), 5);
  server->SendCommandRes(3, 7, result);
  ASSERT_EQ(transport->sent.size(), 1u);
  // Type 4, id 3, unique_id 7 and status 0, each little-endian: 4 + 8 + 8 + 4 = 24 bytes. The
  // result's own stream is then appended to form the whole expected packet.
  Bytes expected = FromHex("04000000 0300000000000000 0700000000000000 00000000");
  result->GetBinary(expected, true);
  EXPECT_EQ(transport->sent[0], expected);
  EXPECT_EQ(handler->errors, std::vector<std::string>{"0 "});  // the write's outcome

  // The queue is empty again: a second answer is refused.
  server->SendCommandRes(3, 7, result);
  EXPECT_EQ(transport->sent.size(), 1u);
  EXPECT_EQ(handler->errors.back(), "6 Can`t find unique_id in queue");
}

TEST_F(AsyncServerTest, AnswersLeaveInTheOrderGiven) {
  transport->Deliver(IpcCommand(10, 1));
  transport->Deliver(IpcCommand(20, 2));
  // The later request is answered first, and its answer must leave first: id 20 shows up as 14 hex
  // in sent[0], id 10 as 0A in sent[1].
  server->SendStatusIPCCommand(20, 2, Error::NoError);
  server->SendStatusIPCCommand(10, 1, Error::NoError);
  ASSERT_EQ(transport->sent.size(), 2u);
  EXPECT_EQ(transport->sent[0], FromHex("06000000 1400000000000000 0200000000000000 00000000"));
  EXPECT_EQ(transport->sent[1], FromHex("06000000 0A00000000000000 0100000000000000 00000000"));
}

// Two requests with unique_id 0 make two queue entries, and each answer uses up one. The third
// answer is refused because no entry for 0 is left, whatever id it names.
TEST_F(AsyncServerTest, SharedUniqueIdsAreAnsweredOncePerRequest) {
  transport->Deliver(IpcCommand(1, 0));
  transport->Deliver(IpcCommand(2, 0));
  server->SendStatusIPCCommand(1, 0, Error::NoError);
  server->SendStatusIPCCommand(2, 0, Error::NoError);
  server->SendStatusIPCCommand(3, 0, Error::NoError);
  EXPECT_EQ(transport->sent.size(), 2u);
  EXPECT_EQ(handler->errors.back(), "6 Can`t find unique_id in queue");
}

TEST_F(AsyncServerTest, BadPacketsAreReportedAndReadingGoesOn) {
  struct Case {
    const char* name;
    Bytes packet;
    const char* error;
  };
  // The first packet is too short even for the 4-byte type. The second has a whole type 2 but only
  // 5 of the 16 header bytes after it. The last two have a readable type that is not a request, 5
  // being an event's answer, so they get the other text.
  const Case cases[] = {
      {"three bytes", {0, 0, 0}, "7 Internal data deserialize error"},
      {"IPC header cut short", FromHex("02000000 0100000000"), "7 Internal data deserialize error"},
      {"answer type", FromHex("05000000 0100000000000000 0000000000000000 00000000"),
       "7 Unknown command id"},
      {"type 9", FromHex("09000000"), "7 Unknown command id"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Cleared for each case, so that exactly one report per bad packet is proved.
    handler->errors.clear();
    transport->Deliver(k.packet);
    EXPECT_EQ(handler->errors, std::vector<std::string>{k.error});
    EXPECT_TRUE(transport->Receiving());
  }
  EXPECT_TRUE(handler->calls.empty());
  EXPECT_TRUE(transport->sent.empty());

  // A payload that is not a container stream reaches the handler as empty.
  Bytes bad = IpcCommand(4, 4);
  // Cuts into the container stream at the end and leaves the header whole, so the request is still
  // dispatched, with a null payload.
  bad.resize(bad.size() - 3);
  transport->Deliver(bad);
  ASSERT_EQ(handler->calls.size(), 1u);
  EXPECT_FALSE(handler->calls[0].has_payload);
}

TEST_F(AsyncServerTest, HandlerFailures) {
  // A fabric::Error is reported with its text and answered with status 5,
  // once; its queue entry goes with the answer.
  handler->on_request = [](const Call&) { FABRIC_THROW_ERROR(1, "x"); };
  transport->Deliver(IpcCommand(1, 1));
  ASSERT_EQ(handler->errors.size(), 2u);
  // Only the code and the description are compared, as the error's text holds more than the "x"
  // given here.
  EXPECT_EQ(handler->errors[0].substr(0, 2), "5 ");
  EXPECT_NE(handler->errors[0].find("Description: x."), std::string::npos);
  // The failure is reported first; this second entry is the outcome of writing the status 5
  // answer.
  EXPECT_EQ(handler->errors[1], "0 ");
  ASSERT_EQ(transport->sent.size(), 1u);
  EXPECT_EQ(transport->sent[0], FromHex("06000000 0100000000000000 0100000000000000 05000000"));
  EXPECT_TRUE(transport->Receiving());
  server->SendStatusIPCCommand(1, 1, Error::NoError);
  EXPECT_EQ(handler->errors.back(), "6 Can`t find unique_id in queue");
  EXPECT_EQ(transport->sent.size(), 1u);
  transport->sent.clear();

  // Anything else is reported and answered with status 5, once.
  handler->errors.clear();
  handler->on_request = [](const Call&) { throw std::runtime_error("boom"); };
  // A full command this time, so the failure answer has type 4 where the IPC command above got
  // type 6.
  transport->Deliver(Command(2, 2));
  ASSERT_EQ(transport->sent.size(), 1u);
  EXPECT_EQ(transport->sent[0], FromHex("04000000 0200000000000000 0200000000000000 05000000"));
  EXPECT_EQ(handler->errors[0], "5 boom");

  // ...unless the handler answered before it threw.
  transport->sent.clear();
  handler->errors.clear();
  // The answer takes the queue entry before the throw, so no status 5 follows it. The reports come
  // in the opposite order from above: the write's "0 ", then the exception, which has no text of
  // its own because an int was thrown.
  handler->on_request = [this](const Call& call) {
    server->SendStatusIPCCommand(call.id, call.unique_id, Error::NoError);
    throw 42;
  };
  transport->Deliver(IpcCommand(3, 3));
  ASSERT_EQ(transport->sent.size(), 1u);
  EXPECT_EQ(transport->sent[0], FromHex("06000000 0300000000000000 0300000000000000 00000000"));
  EXPECT_EQ(handler->errors, (std::vector<std::string>{"0 ", "5 Unknown exception"}));
  EXPECT_TRUE(transport->Receiving());
}

TEST_F(AsyncServerTest, ClosedConnectionStopsReading) {
  transport->Fail(CommonFiles::Transport::Error(CommonFiles::Transport::ErrorReason::PeerClosed));
  EXPECT_EQ(handler->errors, std::vector<std::string>{"2 "});
  EXPECT_FALSE(transport->Receiving());
}

TEST_F(AsyncServerTest, FailedWriteIsReported) {
  transport->Deliver(IpcCommand(1, 1));
  // Set after the request was delivered, so only the write of the answer fails. A transport error
  // built from text alone arrives as code 1.
  transport->send_outcome = CommonFiles::Transport::Error("Broken pipe");
  server->SendStatusIPCCommand(1, 1, Error::NoError);
  EXPECT_EQ(handler->errors, std::vector<std::string>{"1 Broken pipe"});
}

// One request is still waiting at Shutdown. Neither its answer nor one for the unknown unique_id 9
// is written or reported, so not even the code 6 refusal appears.
TEST_F(AsyncServerTest, ShutdownStopsEverything) {
  transport->Deliver(Command(1, 1));
  server->Shutdown();
  EXPECT_TRUE(transport->shut_down);
  server->SendStatusCommand(1, 1, Error::NoError);
  server->SendStatusEvent(9, 9, Error::NoError);
  EXPECT_TRUE(transport->sent.empty());
  EXPECT_TRUE(handler->errors.empty());
}

TEST(AsyncServerLifetimeTest, AnswerAfterTheTransportWentIsDropped) {
  auto transport = std::make_shared<MemoryAsyncTransport>();
  auto handler = std::make_shared<Handler>();
  auto server = std::make_shared<AsyncServer>();
  server->Init(handler, transport);
  transport->Deliver(IpcCommand(1, 1));
  // The server holds the transport only weakly, so dropping this reference leaves the answer
  // nowhere to go.
  transport.reset();
  server->SendStatusIPCCommand(1, 1, Error::NoError);
  EXPECT_TRUE(handler->errors.empty());
  // Its entry is gone: a second answer is an unknown unique_id.
  server->SendStatusIPCCommand(1, 1, Error::NoError);
  EXPECT_EQ(handler->errors, std::vector<std::string>{"6 Can`t find unique_id in queue"});
}

TEST(AsyncServerLifetimeTest, ManyBufferedRequestsAreHandledWithoutRecursion) {
  auto transport = std::make_shared<MemoryAsyncTransport>();
  auto handler = std::make_shared<Handler>();
  auto server = std::make_shared<AsyncServer>();
  constexpr int kRequests = 20000;  // recursion this deep would overflow the stack
  // Delivered before Init, so the packets pile up in the transport and the server's first reads
  // find them all ready. Init returns only after every one was handled.
  for (int i = 0; i < kRequests; ++i) transport->Deliver(IpcCommand(i, i));
  server->Init(handler, transport);
  EXPECT_EQ(handler->calls.size(), static_cast<std::size_t>(kRequests));
  EXPECT_TRUE(transport->Receiving());
}

// The report of a written answer runs without the server's lock: a handler
// may wait there for another thread that answers on the same server.
class WaitingHandler : public Handler {
 public:
  void OnError(const Error& error) override {
    Handler::OnError(error);
    // The helper thread's own answer reports to this same handler. The flag, set before that
    // thread starts, makes the nested call return instead of starting another thread and waiting
    // again.
    if (waited_) return;
    waited_ = true;
    std::atomic<bool> done{false};
    std::thread other([&] {
      // The pointer is weak because the server owns its handler; a shared one would form a cycle
      // and neither would be freed.
      if (auto s = server.lock()) s->SendStatusIPCCommand(2, 2, Error::NoError);
      // Set only after the answer and its report are finished, so once the waiting thread sees it,
      // the helper no longer touches the recorded errors.
      done = true;
    });
    // Bounds the wait: if the server reported with its lock held, the helper could never finish,
    // and the test would hang rather than fail.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    other_answered = done;
    if (done)
      other.join();
    else
      other.detach();  // blocked on the server: the test's failure says so
  }

  std::weak_ptr<AsyncServer> server;
  bool other_answered = false;

 private:
  bool waited_ = false;
};

TEST(AsyncServerLockTest, ReportOfAWrittenAnswerMayWaitForAnotherThreadAnswering) {
  auto transport = std::make_shared<MemoryAsyncTransport>();
  auto handler = std::make_shared<WaitingHandler>();
  auto server = std::make_shared<AsyncServer>();
  handler->server = server;
  server->Init(handler, transport);
  // Both requests must be queued before the first answer, since its report makes the helper answer
  // request 2.
  transport->Deliver(IpcCommand(1, 1));
  transport->Deliver(IpcCommand(2, 2));
  server->SendStatusIPCCommand(1, 1, Error::NoError);
  EXPECT_TRUE(handler->other_answered) << "the other thread could not answer meanwhile";
  EXPECT_EQ(transport->sent.size(), 2u);
  EXPECT_EQ(handler->errors, (std::vector<std::string>{"0 ", "0 "}));
}

}  // namespace
}  // namespace protocol
}  // namespace Loom
