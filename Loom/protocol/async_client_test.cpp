#include "Loom/protocol/async_client.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Loom/protocol/testing/memory_async_transport.h"
#include "Loom/protocol/testing/memory_transport.h"
#include "fabric/error/error.h"

namespace Loom {
namespace protocol {
namespace {

using fabric::Serialization::ConstContainerPtr;
using fabric::Serialization::Tag;
using testing::FromHex;
using testing::MemoryAsyncTransport;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using Bytes = std::vector<unsigned char>;
namespace Transport = CommonFiles::Transport;

const Tag kValueTag(1, L"1");

ConstContainerPtr Value(unsigned long long value) {
  auto c = create_container();
  c->Set(kValueTag, value);
  return c;
}

// An answer of any type value, with the payload's bytes (or raw bytes) after
// the header.
Bytes AnswerBytes(std::uint32_t type, id_t id, id_t unique_id, std::uint32_t status,
                  const ConstContainerPtr& payload = nullptr, const Bytes& tail = {}) {
  Message message;
  MessageWriter out(message);
  SerializeEnum(type, out);
  RespParams header;
  header.id = id;
  header.unique_id = unique_id;
  header.status = static_cast<Error::type_t>(status);
  Serialize(header, out);
  if (payload) payload->GetBinary(message, true);
  message.insert(message.end(), tail.begin(), tail.end());
  return message;
}

std::string Describe(const ConstContainerPtr& c) {
  if (!c) return "none";
  if (!c->Exists(kValueTag)) return "empty";
  unsigned long long value = 0;
  c->Get(kValueTag, value);
  return std::to_string(value);
}

// A client on the in-memory transport; every callback writes one line to the
// log: "<name> error <code> <text>" or "<name> result <value>".
class AsyncClientTest : public ::testing::Test {
 protected:
  IAsyncClient::ErrorCallback Err(const std::string& name) {
    return [this, name](const Error& e) {
      log.push_back(name + " error " + std::to_string(e.Code()) + " " + e.Descr());
    };
  }
  IAsyncClient::ResultCallback Res(const std::string& name) {
    return [this, name](const ConstContainerPtr& c) { log.push_back(name + " result " + Describe(c)); };
  }
  // Unique id of the n-th request written (IPC header: after type and id).
  id_t SentUniqueId(std::size_t n) {
    const Bytes& b = transport->sent.at(n);
    const unsigned char* cursor = b.data() + (b[0] >= 2 ? 12 : 36);
    return DeserializeId(cursor, b.data() + b.size());
  }

  std::shared_ptr<MemoryAsyncTransport> transport = std::make_shared<MemoryAsyncTransport>();
  AsyncClientP client = std::make_shared<AsyncClient>(transport);
  std::vector<std::string> log;
};

TEST_F(AsyncClientTest, UniqueIdsCountFromOneAndAnswersCompleteTheirOwnRequests) {
  client->SendIPCCommand(5, nullptr, Res("A"), Err("A"));
  client->SendCommand(1415, 3, 2, 9, nullptr, Res("B"), Err("B"));

  // IPC command: type 2, id 5, unique id 1, no payload.
  EXPECT_EQ(transport->sent.at(0), FromHex("02000000 0500000000000000 0100000000000000"));
  // Command: type 0, protocol 1415, first id 2, second id 9, id 3, unique id 2.
  EXPECT_EQ(transport->sent.at(1),
            FromHex("00000000 8705000000000000 0200000000000000 0900000000000000"
                    "0300000000000000 0200000000000000"));
  // One receive, however many wait.
  EXPECT_EQ(transport->receives, 1);

  transport->Deliver(AnswerBytes(ReqType::CommandResp, 3, 2, 0, Value(42)));
  EXPECT_THAT(log, ElementsAre("B result 42"));
  EXPECT_TRUE(transport->Receiving());  // A still waits

  transport->Deliver(AnswerBytes(ReqType::IPCCommandResp, 5, 1, 0));
  EXPECT_THAT(log, ElementsAre("B result 42", "A result none"));
  EXPECT_FALSE(transport->Receiving());
  EXPECT_EQ(transport->receives, 2);
}

// How one request completes, by the kind sent and the answer that comes back.
TEST(AsyncClientCompletionTest, AnswerTypeAndStatusDecideTheCallback) {
  enum Kind { kCommand, kEvent, kIPCCommand, kIPCEvent };
  struct Case {
    const char* name;
    Kind kind;
    std::uint32_t answer_type;
    std::uint32_t status;
    ConstContainerPtr payload;
    Bytes tail;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"IPC event acknowledged", kIPCEvent, ReqType::IPCEventResp, 0, nullptr, {}, "error 0 "},
      {"IPC event refused", kIPCEvent, ReqType::IPCEventResp, 7, nullptr, {}, "error 7 receive error"},
      {"event acknowledged", kEvent, ReqType::EventResp, 0, nullptr, {}, "error 0 "},
      {"command failed", kCommand, ReqType::CommandResp, 5, Value(1), {}, "error 5 receive error"},
      {"command answered", kCommand, ReqType::CommandResp, 0, Value(8), {}, "result 8"},
      {"IPC command answered", kIPCCommand, ReqType::IPCCommandResp, 0, Value(9), {}, "result 9"},
      {"IPC command without result", kIPCCommand, ReqType::IPCCommandResp, 0, nullptr, {},
       "result none"},
      {"IPC command, unreadable result", kIPCCommand, ReqType::IPCCommandResp, 0, nullptr,
       {0xFF, 0xFF, 0xFF}, "result none"},
      // The answer's type decides, not the request's.
      {"command answered as an event", kCommand, ReqType::EventResp, 0, nullptr, {}, "error 0 "},
      // An event takes no result: a command answer acknowledges it (the
      // event had left the queue unheard of).
      {"event answered as a command", kEvent, ReqType::CommandResp, 0, Value(3), {}, "error 0 "},
      {"IPC event answered as an IPC command", kIPCEvent, ReqType::IPCCommandResp, 0, nullptr, {},
       "error 0 "},
      {"event refused by a command answer", kEvent, ReqType::CommandResp, 6, nullptr, {},
       "error 6 receive error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto transport = std::make_shared<MemoryAsyncTransport>();
    auto client = std::make_shared<AsyncClient>(transport);
    std::vector<std::string> log;
    auto err = [&log](const Error& e) {
      log.push_back("error " + std::to_string(e.Code()) + " " + e.Descr());
    };
    auto res = [&log](const ConstContainerPtr& r) { log.push_back("result " + Describe(r)); };
    switch (c.kind) {
      case kCommand: client->SendCommand(0, 4, 0, 0, Value(1), res, err); break;
      case kEvent: client->SendEvent(0, 4, 0, 0, Value(1), err); break;
      case kIPCCommand: client->SendIPCCommand(4, Value(1), res, err); break;
      case kIPCEvent: client->SendIPCEvent(4, Value(1), err); break;
    }
    transport->Deliver(AnswerBytes(c.answer_type, 4, 1, c.status, c.payload, c.tail));
    EXPECT_THAT(log, ElementsAre(c.expected));
    EXPECT_FALSE(transport->Receiving());
  }
}

// Answers that fit no waiting request, and failed receives: every waiting
// request fails once with the same error, and receiving stops until the next
// send, which works as before.
TEST(AsyncClientFailureTest, EveryWaitingRequestFailsOnceAndTheNextSendReceivesAgain) {
  struct Case {
    const char* name;
    Bytes answer;  // empty: the receive fails with `failure`
    Transport::Error failure;
    std::string expected;  // "<code> <text>"
  };
  using Transport::ErrorReason;
  // A waits as IPC command 5 (unique id 1), B as IPC event 6 (unique id 2).
  const std::vector<Case> cases = {
      {"unknown answer type", AnswerBytes(9, 5, 1, 0), {},
       "6 Unknown expected_type in top of the queue"},
      {"request type as answer", AnswerBytes(ReqType::IPCEvent, 6, 2, 0), {},
       "6 Unknown expected_type in top of the queue"},
      {"bytes after an event answer", AnswerBytes(ReqType::IPCEventResp, 6, 2, 0, nullptr, {0}),
       {}, "6 Unknown data after event response"},
      {"unique id not waiting", AnswerBytes(ReqType::IPCCommandResp, 5, 3, 0), {},
       "6 Received unique id doesn`t match to any in waiting queue"},
      {"id other than the request's", AnswerBytes(ReqType::IPCCommandResp, 6, 1, 0), {},
       "6 Received cmd id don`t match to expected cmd id"},
      {"answer cut inside its header", FromHex("06000000 0500000000000000 01"), {},
       "5 Internal data deserialize error"},
      {"answer shorter than its type", FromHex("0600"), {}, "5 Internal data deserialize error"},
      {"peer closed", {}, Transport::Error(ErrorReason::PeerClosed), "2 "},
      {"receive timed out", {}, Transport::Error(ErrorReason::Timeout, "Recv() timeout"),
       "3 Recv() timeout"},
      {"receive failed", {}, Transport::Error("Recv() error : reset"), "1 Recv() error : reset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto transport = std::make_shared<MemoryAsyncTransport>();
    auto client = std::make_shared<AsyncClient>(transport);
    std::vector<std::string> log;
    auto err = [&log](const std::string& name) {
      return [&log, name](const Error& e) {
        log.push_back(name + " " + std::to_string(e.Code()) + " " + e.Descr());
      };
    };
    client->SendIPCCommand(5, nullptr, [&log](const ConstContainerPtr&) { log.push_back("A result"); },
                           err("A"));
    client->SendIPCEvent(6, nullptr, err("B"));
    if (c.answer.empty())
      transport->Fail(c.failure);
    else
      transport->Deliver(c.answer);
    EXPECT_THAT(log, ElementsAre("A " + c.expected, "B " + c.expected));
    EXPECT_FALSE(transport->Receiving());
    EXPECT_EQ(transport->receives, 1);

    log.clear();
    client->SendIPCEvent(7, nullptr, err("C"));
    EXPECT_EQ(transport->receives, 2);
    transport->Deliver(AnswerBytes(ReqType::IPCEventResp, 7, 3, 0));
    EXPECT_THAT(log, ElementsAre("C 0 "));
  }
}

TEST_F(AsyncClientTest, FailedSendFailsOnlyItsOwnRequest) {
  transport->hold_sends = true;
  client->SendIPCCommand(5, nullptr, Res("A"), Err("A"));
  client->SendIPCCommand(6, nullptr, Res("B"), Err("B"));
  ASSERT_TRUE(transport->CompleteSend());
  EXPECT_EQ(transport->receives, 1);
  transport->Deliver(AnswerBytes(ReqType::IPCCommandResp, 5, 1, 0, Value(1)));
  EXPECT_EQ(transport->receives, 2);  // B still waits
  ASSERT_TRUE(transport->CompleteSend(Transport::Error("Send error : broken pipe")));
  EXPECT_THAT(log, ElementsAre("A result 1", "B error 1 Send error : broken pipe"));

  // The receive still outstanding gets an answer while nothing waits: there
  // is nobody to fail, and the next request is served as usual.
  transport->Deliver(AnswerBytes(ReqType::IPCCommandResp, 6, 2, 0));
  EXPECT_FALSE(transport->Receiving());
  transport->hold_sends = false;
  client->SendIPCEvent(7, nullptr, Err("C"));
  transport->Deliver(AnswerBytes(ReqType::IPCEventResp, 7, 3, 0));
  EXPECT_THAT(log, ElementsAre("A result 1", "B error 1 Send error : broken pipe", "C error 0 "));

  // A send that fails at once: no receive is asked for.
  transport->send_outcome = Transport::Error(Transport::ErrorReason::PeerClosed);
  const int receives = transport->receives;
  client->SendIPCEvent(8, nullptr, Err("D"));
  EXPECT_EQ(log.back(), "D error 2 ");
  EXPECT_EQ(transport->receives, receives);
}

TEST_F(AsyncClientTest, SendThatThrowsCompletesItsRequestWithTheFailure) {
  transport->throw_on_send = "transport gone";
  client->SendIPCCommand(5, nullptr, Res("A"), Err("A"));
  EXPECT_THAT(log, ElementsAre("A error 1 transport gone"));
  EXPECT_EQ(transport->receives, 0);

  // It left the queue: the next request is the only one waiting, and an
  // answer naming the failed one is unknown.
  transport->throw_on_send.clear();
  client->SendIPCCommand(6, nullptr, Res("B"), Err("B"));
  transport->Deliver(AnswerBytes(ReqType::IPCCommandResp, 5, 1, 0));
  EXPECT_THAT(log, ElementsAre("A error 1 transport gone",
                               "B error 6 Received unique id doesn`t match to any in waiting queue"));
}

// Callbacks run without the client's lock: one that waits for another thread
// sending on the same client does not dead-lock.
TEST_F(AsyncClientTest, CallbackMayWaitForAnotherThreadUsingTheClient) {
  bool other_thread_sent = false;
  client->SendIPCCommand(
      5, nullptr,
      [&](const ConstContainerPtr&) {
        std::atomic<bool> sent{false};
        std::thread other([&] {
          client->SendIPCEvent(6, nullptr, Err("B"));
          sent = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!sent && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        other_thread_sent = sent;
        if (sent)
          other.join();
        else
          other.detach();  // blocked on the client: the failure below says so
      },
      Err("A"));
  transport->Deliver(AnswerBytes(ReqType::IPCCommandResp, 5, 1, 0, Value(1)));
  EXPECT_TRUE(other_thread_sent) << "the other thread could not send while the callback ran";
  ASSERT_EQ(transport->sent.size(), 2u);
  EXPECT_EQ(SentUniqueId(1), 2u);
}

TEST_F(AsyncClientTest, DestroyedClientCallsNoCallback) {
  // Pending sends of every kind do not keep the client alive.
  transport->hold_sends = true;
  client->SendCommand(0, 1, 0, 0, nullptr, Res("A"), Err("A"));
  client->SendEvent(0, 2, 0, 0, nullptr, Err("B"));
  client->SendIPCCommand(3, nullptr, Res("C"), Err("C"));
  client->SendIPCEvent(4, nullptr, Err("D"));
  std::weak_ptr<AsyncClient> weak = client;
  client.reset();
  EXPECT_TRUE(weak.expired());
  while (transport->CompleteSend()) {
  }
  EXPECT_EQ(transport->receives, 0);

  // Nor does an outstanding receive.
  transport->hold_sends = false;
  client = std::make_shared<AsyncClient>(transport);
  client->SendIPCEvent(4, nullptr, Err("E"));
  ASSERT_TRUE(transport->Receiving());
  client.reset();
  transport->Deliver(AnswerBytes(ReqType::IPCEventResp, 4, 1, 0));
  EXPECT_TRUE(log.empty());
}

// Callbacks of failed requests send new ones while the queue is being failed:
// each failed request is called exactly once, and the new requests wait and
// complete as any other.
TEST_F(AsyncClientTest, RequestsSentWhileTheQueueIsFailedStayQueued) {
  client->SendIPCCommand(5, nullptr, Res("A"), [this](const Error& e) {
    Err("A")(e);
    client->SendIPCEvent(10, nullptr, Err("D"));
  });
  client->SendIPCEvent(6, nullptr, [this](const Error& e) {
    Err("B")(e);
    client->SendIPCCommand(11, nullptr, Res("E"), Err("E"));
    client->SendIPCEvent(12, nullptr, Err("F"));
  });
  client->SendIPCEvent(7, nullptr, Err("C"));

  transport->Deliver(AnswerBytes(ReqType::IPCEventResp, 7, 99, 0));
  const std::string failure = " error 6 Received unique id doesn`t match to any in waiting queue";
  EXPECT_THAT(log, ElementsAre("A" + failure, "B" + failure, "C" + failure));
  EXPECT_EQ(SentUniqueId(3), 4u);
  EXPECT_EQ(SentUniqueId(4), 5u);
  EXPECT_EQ(SentUniqueId(5), 6u);
  EXPECT_TRUE(transport->Receiving());
  EXPECT_EQ(transport->receives, 2);

  log.clear();
  transport->Deliver(AnswerBytes(ReqType::IPCCommandResp, 11, 5, 0, Value(3)));
  transport->Deliver(AnswerBytes(ReqType::IPCEventResp, 12, 6, 0));
  transport->Deliver(AnswerBytes(ReqType::IPCEventResp, 10, 4, 7));
  EXPECT_THAT(log, ElementsAre("E result 3", "F error 0 ", "D error 7 receive error"));
  EXPECT_FALSE(transport->Receiving());
}

// A completion callback that sends many requests grows the queue while its
// own request is being completed.
TEST_F(AsyncClientTest, CompletionCallbackMaySendMany) {
  client->SendIPCCommand(5, nullptr,
                         [this](const ConstContainerPtr&) {
                           log.push_back("A result");
                           for (int i = 0; i < 200; ++i) client->SendIPCEvent(20, nullptr, nullptr);
                         },
                         Err("A"));
  client->SendIPCEvent(6, nullptr, Err("B"));
  transport->Deliver(AnswerBytes(ReqType::IPCCommandResp, 5, 1, 0));
  transport->Deliver(AnswerBytes(ReqType::IPCEventResp, 6, 2, 0));
  EXPECT_THAT(log, ElementsAre("A result", "B error 0 "));
  // Still one receive outstanding for the 200.
  EXPECT_TRUE(transport->Receiving());
  EXPECT_EQ(transport->receives, 3);
}

TEST_F(AsyncClientTest, CallbackThatThrowsDoesNotStopTheClient) {
  client->SendIPCEvent(5, nullptr, [](const Error&) { throw std::runtime_error("handler bug"); });
  client->SendIPCEvent(6, nullptr, Err("B"));
  transport->Deliver(AnswerBytes(ReqType::IPCEventResp, 5, 1, 0));
  EXPECT_TRUE(transport->Receiving());
  transport->Deliver(AnswerBytes(ReqType::IPCEventResp, 6, 2, 0));
  EXPECT_THAT(log, ElementsAre("B error 0 "));
}

// Answers already buffered are handed out from inside AsyncRecv; the client
// takes them one after another without nesting a call per answer.
TEST_F(AsyncClientTest, BufferedAnswersAreTakenInOneGo) {
  transport->hold_sends = true;
  for (id_t i = 1; i <= 500; ++i) client->SendIPCEvent(i, nullptr, nullptr);
  for (id_t i = 1; i <= 500; ++i) transport->Deliver(AnswerBytes(ReqType::IPCEventResp, i, i, 0));
  client->SendIPCEvent(501, nullptr, Err("last"));
  while (transport->CompleteSend()) {
  }
  EXPECT_TRUE(transport->Receiving());  // for the last one
  EXPECT_EQ(transport->receives, 501);
  transport->Deliver(AnswerBytes(ReqType::IPCEventResp, 501, 501, 0));
  EXPECT_THAT(log, ElementsAre("last error 0 "));
}

TEST(AsyncClientConstructionTest, NeedsATransportAndASharedOwner) {
  try {
    AsyncClient client(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), Error::TransportError);
    EXPECT_EQ(e.Descr(), "Async client over no transport");
  }
  auto transport = std::make_shared<MemoryAsyncTransport>();
  AsyncClient unowned(transport);
  EXPECT_THROW(unowned.SendIPCEvent(1, nullptr, nullptr), Error);
  EXPECT_TRUE(transport->sent.empty());
}

// ---- Helpers --------------------------------------------------------------

struct Reply {
  int value = 0;
  std::wstring text;

  FABRIC_STRUCT(Reply, (1, 1),
                FABRIC_FIELD_N(value, 1).SinceMinor(1),
                FABRIC_FIELD_N(text, 2).SinceMinor(1))
};

// The same version with tag 2 missing.
struct ReplyWithoutText {
  int value = 0;

  FABRIC_STRUCT(ReplyWithoutText, (1, 1), FABRIC_FIELD_N(value, 1).SinceMinor(1))
};

ConstContainerPtr ReplyContainer(int value, const std::wstring& text, bool with_text = true) {
  auto c = create_container();
  if (with_text) {
    Reply reply;
    reply.value = value;
    reply.text = text;
    def_serialize(reply, c);
  } else {
    ReplyWithoutText partial;
    partial.value = value;
    def_serialize(partial, c);
  }
  return c;
}

TEST(AsyncClientHelpersTest, DeserializeWrapperReadsOrFailsWithCode5) {
  std::vector<std::string> log;
  auto err = [&log](const Error& e) {
    log.push_back("error " + std::to_string(e.Code()) + " " + e.Descr());
  };
  auto reply = [&log](const Reply& r) {
    log.push_back("reply " + std::to_string(r.value) + " " + std::string(r.text.begin(), r.text.end()));
  };

  AsyncClientHelpers::DeserializeWrapper<Reply>(ReplyContainer(7, L"ok"), err, reply);
  EXPECT_THAT(log, ElementsAre("reply 7 ok"));

  log.clear();
  AsyncClientHelpers::DeserializeWrapper<Reply>(nullptr, err, reply);
  EXPECT_THAT(log, ElementsAre("error 5 Internal data deserialize error"));

  log.clear();
  AsyncClientHelpers::DeserializeWrapper<Reply>(ReplyContainer(7, L"", false), err, reply);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], StartsWith("error 5 "));
  EXPECT_GT(log[0].size(), std::string("error 5 ").size());  // the reader's text

  // The reply was delivered: its own failure is not turned into a failed
  // request as well.
  log.clear();
  EXPECT_THROW(AsyncClientHelpers::DeserializeWrapper<Reply>(
                   ReplyContainer(7, L"ok"), err,
                   [](const Reply&) { FABRIC_THROW_ERROR(1, "reply handler failed"); }),
               fabric::Error);
  EXPECT_TRUE(log.empty());
}

TEST(AsyncClientHelpersTest, TypedRepliesAndDoneCallbacks) {
  auto transport = std::make_shared<MemoryAsyncTransport>();
  IAsyncClientP client = std::make_shared<AsyncClient>(transport);
  std::vector<std::string> log;
  auto err = [&log](const Error& e) {
    log.push_back("error " + std::to_string(e.Code()) + " " + e.Descr());
  };

  AsyncClientHelpers::SendIPCCommand<Reply>(
      client, 1, create_container(), [&log](const Reply& r) { log.push_back("reply " + std::to_string(r.value)); },
      err);
  AsyncClientHelpers::SendIPCCommand<Reply>(
      client, 2, create_container(), [&log](const Reply&) { log.push_back("reply"); }, err);
  AsyncClientHelpers::SendCommand(client, 0, 3, 0, 0, nullptr, [&log] { log.push_back("done"); },
                                  err);
  transport->Deliver(AnswerBytes(ReqType::IPCCommandResp, 1, 1, 0, ReplyContainer(4, L"x")));
  transport->Deliver(AnswerBytes(ReqType::IPCCommandResp, 2, 2, 0, ReplyContainer(4, L"", false)));
  transport->Deliver(AnswerBytes(ReqType::CommandResp, 3, 3, 0, Value(1)));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "reply 4");
  EXPECT_THAT(log[1], StartsWith("error 5 "));
  EXPECT_EQ(log[2], "done");
}

}  // namespace
}  // namespace protocol
}  // namespace Loom
