/*
 * Drives the command server over an in-memory transport and compares the answers it writes, down
 * to single bytes in places. CommandRequest encodes a request, the transport delivers it, and the
 * server calls an operation of the recording handler, which replies, holds the reply back or
 * throws as its mode says. What the server writes lands in the transport's sent list, where Decode
 * takes it apart. The tests look at the results straight after delivering, with no waiting, so
 * they depend on delivery and replies running in the calling thread. A held-back reply keeps the
 * server object and the handler alive until it is cleared.
 */
#include "supervisor/src/supervisor/protocol/supervisor_server.h"

#include <any>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/testing/memory_async_transport.h"
#include "Loom/protocol/testing/memory_transport.h"
#include "fabric/serialization/errors.h"

namespace Loom {
namespace Supervisor {
namespace {

using protocol::Error;
using protocol::id_t;
using protocol::testing::FromHex;
using Bytes = std::vector<unsigned char>;
namespace fs = fabric::Serialization;
namespace S = Settings;

// How the stand-in handler answers.
enum class Mode { Reply, Keep, Throw, ThrowFramework, ReplyThenThrow, ReplyTwice, ThrowOther };

// Records every call and answers with the canned reply of its type.
class StandIn : public ISupervisorAsyncHandlers {
 public:
  // The request is kept as std::any because its type differs from command to command; it stays
  // empty for the two operations that take none.
  struct Call {
    std::string operation;
    PeerCredentials peer;
    id_t first_id = 0, second_id = 0;
    std::any request;
  };

  // Read at the moment an operation is called, so a test can change it between two requests on the
  // same connection.
  Mode mode = Mode::Reply;
  std::vector<Call> calls;
  std::vector<Error> errors;
  std::vector<std::function<void()>> kept;  // replies held back in Mode::Keep

  // The canned replies are members, so a test can fill or change them before a request. Values
  // such as 77 with an error and a message make a field lost on the way show up in the comparison.
  S::ResultData result{77, S::CommandError(Protocol::ErrorType::TooManyProcesses, L"limit")};
  S::CommandError command_error{Protocol::ErrorType::ProductNotFound, L"no product 7"};
  S::TaskListResultData tasks;
  S::BLAddress address{L"/var/run/bl_1415"};
  S::ProductResultData settings;
  S::ProductListResultData products;
  S::TaskProcessStateData state{Loom::Settings::TaskProcessState::Started};

// Defines one operation that records its call and replies with the named member. The lambda copies
// the reply callback but reaches the canned member through this, so a held-back reply sends the
// value the member has when the reply finally runs.
#define STAND_IN_OP(Name, Request, Reply, canned)                                        \
  void Name(const PeerCredentials& peer, id_t first_id, id_t second_id,                \
            const Request& request, ReplyFn<Reply> reply) override {                   \
    Handle(#Name, peer, first_id, second_id, std::any(request), [=, this] { reply(canned); }); \
  }
  // A row with the wrong request or reply type doesn't compile, because its override would match
  // no operation of the interface.
  STAND_IN_OP(CommandStartTaskProcess, S::StartTaskProcessData, S::ResultData, result)
  STAND_IN_OP(CommandStopTaskProcess, S::TaskProcessIdData, S::CommandError, command_error)
  STAND_IN_OP(CommandGetTaskProcessList, S::ProductIdData, S::TaskListResultData, tasks)
  STAND_IN_OP(CommandRegisterProduct, S::ProductData, S::CommandError, command_error)
  STAND_IN_OP(CommandUnregisterProduct, S::ProductIdData, S::CommandError, command_error)
  STAND_IN_OP(CommandGetBLAddress, S::ProductIdData, S::BLAddress, address)
  STAND_IN_OP(CommandStartProduct, S::ProductIdData, S::CommandError, command_error)
  STAND_IN_OP(CommandStopProduct, S::ProductIdData, S::CommandError, command_error)
  STAND_IN_OP(CommandGetProductSettings, S::ProductIdData, S::ProductResultData, settings)
  STAND_IN_OP(CommandSetProductSettings, S::ProductData, S::CommandError, command_error)
  STAND_IN_OP(CommandGetProductState, S::ProductIdData, S::TaskProcessStateData, state)
#undef STAND_IN_OP

  void CommandGetProductList(const PeerCredentials& peer, id_t first_id, id_t second_id,
                             ReplyFn<S::ProductListResultData> reply) override {
    Handle("CommandGetProductList", peer, first_id, second_id, std::any(),
           [=, this] { reply(products); });
  }
  // Stop answers with `stop_answer`: Ok is an empty container, a refusal
  // its CommandError.
  S::CommandError stop_answer;
  // This operation is given no ids, so 0 and 0 are recorded in their place.
  void CommandStop(const PeerCredentials& peer, ReplyFn<S::CommandError> reply) override {
    Handle("CommandStop", peer, 0, 0, std::any(), [=, this] { reply(stop_answer); });
  }
  void OnError(const Error& error) override { errors.push_back(error); }

 private:
  void Handle(const char* operation, const PeerCredentials& peer, id_t first_id, id_t second_id,
              std::any request, std::function<void()> reply) {
    // Recorded before the mode is looked at, so that an operation that goes on to throw still
    // appears in calls.
    calls.push_back({operation, peer, first_id, second_id, std::move(request)});
    switch (mode) {
      case Mode::Reply:
        return reply();
      case Mode::Keep:
        // Stores the closure with its copy of the reply callback; the request stays unanswered
        // until a test runs it.
        return kept.push_back(reply);
      case Mode::Throw:
        throw std::runtime_error("registry is locked");
      case Mode::ThrowFramework:
        // An exception type of the serialization library, which the layers around the server use
        // as well, so it could be caught at a different level from a plain runtime_error.
        throw fabric::Serialization::InvalidDataError(__FILE__, __LINE__);
      case Mode::ReplyThenThrow:
        // The request has been answered with status 0 by the time the exception leaves, so the
        // exception may be reported but must not cause a second answer.
        reply();
        throw std::runtime_error("after the reply");
      case Mode::ReplyTwice:
        reply();
        return reply();
      case Mode::ThrowOther:
        // An int doesn't derive from std::exception, so nothing but a catch-all handler stops it.
        throw 42;
    }
  }
};

template <class T>
fs::ContainerPtr BodyOf(const T& value) {
  auto body = protocol::create_container();
  protocol::def_serialize(value, body);
  return body;
}

// The default protocol id 0 is the one the server accepts. A null body gives a request that ends
// after its header, which the tests use for missing bodies.
Bytes CommandRequest(id_t command, id_t unique_id, const fs::ConstContainerPtr& body,
                     id_t protocol_id = 0, id_t first_id = 0, id_t second_id = 0) {
  protocol::CommandReq header;
  header.protocol_id = protocol_id;
  header.id = command;
  header.task_id = first_id;
  header.runtime_task_id = second_id;
  header.unique_id = unique_id;
  return *protocol::Serialize(header, body);
}

// body_bytes tells an answer with no body from one with an empty container: the first has 0 bytes,
// while the empty container of a successful Stop still takes 8.
struct Answer {
  protocol::ReqType::Type type;
  protocol::RespParams header;
  fs::ConstContainerPtr body;
  std::size_t body_bytes = 0;
};

// The cursor moves past the type and then the header, and what remains is the body. For a Stop
// answer of 32 bytes the type and header take 4 + 8 + 8 + 4 = 24, which leaves body_bytes at 8.
Answer Decode(const Bytes& bytes) {
  Answer a;
  const unsigned char* cursor = bytes.data();
  const unsigned char* end = bytes.data() + bytes.size();
  a.type = protocol::DeserializeEnum<protocol::ReqType::Type>(cursor, end);
  protocol::Deserialize(a.header, cursor, end);
  // Measured while the cursor still stands at the end of the header, before the container is read
  // from it.
  a.body_bytes = static_cast<std::size_t>(end - cursor);
  a.body = protocol::create_container(cursor, end);
  return a;
}

// T appears in no parameter, so the caller has to name it, and it must be default-constructible.
template <class T>
T Read(const Answer& a) {
  T value;
  protocol::def_deserialize(value, a.body);
  return value;
}

class SupervisorServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three different values, so that exchanged credential fields would be noticed. They are set
    // before Start, which is given the peer.
    peer.pid = 4321;
    peer.uid = 1000;
    peer.gid = 100;
    server = Supervisor<protocol::AsyncServer>::Start(transport, handler, peer);
  }
  // Held-back replies keep the server object, which keeps the handler.
  void TearDown() override { handler->kept.clear(); }

  // Delivers a request and returns the one answer it produced.
  Answer Exchange(const Bytes& request) {
    // Compares with the count before the delivery, so answers left from earlier requests don't
    // matter. If nothing was sent, the expectation fails and a blank Answer comes back, which
    // avoids reading the last element of an empty list.
    const std::size_t before = transport->sent.size();
    transport->Deliver(request);
    EXPECT_EQ(transport->sent.size(), before + 1);
    return transport->sent.size() > before ? Decode(transport->sent.back()) : Answer{};
  }

  std::shared_ptr<protocol::testing::MemoryAsyncTransport> transport =
      std::make_shared<protocol::testing::MemoryAsyncTransport>();
  std::shared_ptr<StandIn> handler = std::make_shared<StandIn>();
  PeerCredentials peer;
  // The test's own reference, which a test may drop to see what else keeps the object alive.
  std::shared_ptr<Supervisor<protocol::AsyncServer>> server;
};

// Checks the literal bytes. The other tests mostly read answers back with the library that wrote
// them, so a format change made on both sides would pass there but fail here.
TEST_F(SupervisorServerTest, GetBLAddressAnswerBytes) {
  transport->Deliver(CommandRequest(6, 0x0102, BodyOf(S::ProductIdData(1415))));
  ASSERT_EQ(transport->sent.size(), 1u);
  // Answer type 4, command 6 and unique id 0x0102 (little-endian), status 0,
  // then the BLAddress: the address as 16 wide characters under tag 1, the
  // nested CommandError (Ok, empty message) under tag 2, the version.
  std::string address_chars;
  // Each character becomes eight hex digits, so '/' (0x2f) gives 0000002f. The buffer holds those
  // eight and the terminating zero.
  for (char c : std::string("/var/run/bl_1415")) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(c));
    address_chars += buf;
  }
  // Used twice below: it closes the nested CommandError and then the BLAddress around it. Each of
  // the two containers counts three elements, its two fields and this version.
  const std::string version = "0000ff00 0000000d 0000000000000002 00000004 0001 00000004 0001";
  // The type, ids and status at the front are little-endian, the body is big-endian: the command
  // id 6 starts with its 06 byte, while the length 16 ends with its 10 byte.
  EXPECT_EQ(transport->sent[0],
            FromHex("04000000 0600000000000000 0201000000000000 00000000"
                    "0000000000000003"
                    "00000001 0000000a 0000000000000010" + address_chars +
                    "00000002 0000000e 0000000000000003 00000001 00000005 00000001"
                    "00000002 0000000a 0000000000000000" + version + version));
  ASSERT_EQ(handler->calls.size(), 1u);
  EXPECT_EQ(handler->calls[0].operation, "CommandGetBLAddress");
  // any_cast throws if the stored type is a different one, so this line checks the request's type
  // together with its value.
  EXPECT_EQ(std::any_cast<S::ProductIdData>(handler->calls[0].request).productId, 1415);
  EXPECT_TRUE(handler->errors.empty());  // the written answer is not reported
}

// Every command reaches its operation with the caller's credentials, the ids
// and the request, and its reply goes back under the command's id.
TEST_F(SupervisorServerTest, EveryCommand) {
  // Fields beyond the id are filled in, so that the comparison with the recorded request covers
  // more than default values.
  S::ProductData product;
  product.productId = 1415;
  product.path = L"/opt/bl";
  product.environment = {L"A=1"};
  product.autostart = false;
  S::StartTaskProcessData start;
  start.productId = 1415;
  start.path = L"/opt/scan";
  start.parameters = {L"-v"};
  handler->tasks.tasks.push_back(std::make_shared<S::TaskDescription>());
  handler->tasks.tasks[0]->path = L"/opt/scan";
  handler->settings.data = product;
  handler->products.products.push_back(std::make_shared<S::ProductIdData>(1415));

  // Incremented before use, so the eleven rows go out with ids 101 to 111 and an answer under a
  // stale id would be noticed.
  id_t unique_id = 100;
  // The types of the request and of the reply are deduced from the arguments; decay_t removes the
  // const and the reference, which leaves the plain types that Read and any_cast need.
  const auto row = [&](id_t command, const char* operation, const auto& request,
                       const auto& canned) {
    SCOPED_TRACE(operation);
    // Protocol id 0, then 5 and 9 as the two request ids, chosen unequal so that swapping them
    // would fail the checks below.
    const Answer a = Exchange(CommandRequest(command, ++unique_id, BodyOf(request), 0, 5, 9));
    EXPECT_EQ(a.type, protocol::ReqType::CommandResp);
    EXPECT_EQ(a.header.id, command);
    EXPECT_EQ(a.header.unique_id, unique_id);
    EXPECT_EQ(a.header.status, Error::NoError);
    // A failed ASSERT leaves just this lambda, so the remaining rows still run.
    ASSERT_TRUE(a.body);
    EXPECT_EQ(Read<std::decay_t<decltype(canned)>>(a), canned);
    const StandIn::Call& call = handler->calls.back();
    EXPECT_EQ(call.operation, operation);
    EXPECT_EQ(call.peer.pid, 4321);
    EXPECT_EQ(call.peer.uid, 1000u);
    EXPECT_EQ(call.peer.gid, 100u);
    EXPECT_EQ(call.first_id, 5u);
    EXPECT_EQ(call.second_id, 9u);
    using Request = std::decay_t<decltype(request)>;
    EXPECT_EQ(std::any_cast<Request>(call.request), request);
  };
  const S::ProductIdData id(1415);
  row(1, "CommandStartTaskProcess", start, handler->result);
  // 1 << 35 is 34359738368, more than 32 bits can hold, so an id cut to 32 bits on the way would
  // not compare equal.
  row(2, "CommandStopTaskProcess", S::TaskProcessIdData(1LL << 35), handler->command_error);
  row(3, "CommandGetTaskProcessList", id, handler->tasks);
  row(4, "CommandRegisterProduct", product, handler->command_error);
  row(5, "CommandUnregisterProduct", id, handler->command_error);
  row(6, "CommandGetBLAddress", id, handler->address);
  row(7, "CommandStartProduct", id, handler->command_error);
  row(8, "CommandStopProduct", id, handler->command_error);
  row(9, "CommandGetProductSettings", id, handler->settings);
  row(10, "CommandSetProductSettings", product, handler->command_error);
  // Number 11 is left out, because GetProductList takes no request and doesn't fit the row helper;
  // the next test covers it together with Stop.
  row(12, "CommandGetProductState", id, handler->state);
  EXPECT_TRUE(handler->errors.empty());
}

TEST_F(SupervisorServerTest, CommandsWithoutRequestIgnoreTheBody) {
  // GetProductList with a body that is not even its request.
  Answer a = Exchange(CommandRequest(11, 1, BodyOf(S::ProductIdData(7))));
  EXPECT_EQ(handler->calls.back().operation, "CommandGetProductList");
  EXPECT_EQ(a.header.status, Error::NoError);
  EXPECT_EQ(Read<S::ProductListResultData>(a), handler->products);

  // ... and without any body.
  a = Exchange(CommandRequest(11, 2, nullptr));
  EXPECT_EQ(a.header.status, Error::NoError);

  // Stop: command 0xFFFFFFFF, answered with status 0 and an empty container.
  transport->sent.clear();
  // The id is 64 bits wide with a zero upper half, so it appears in the answer as ffffffff00000000
  // in little-endian order.
  transport->Deliver(CommandRequest(0xFFFFFFFFull, 3, nullptr));
  EXPECT_EQ(handler->calls.back().operation, "CommandStop");
  ASSERT_EQ(transport->sent.size(), 1u);
  // The last eight bytes are the element count 0 of the empty container, so even a plain success
  // has a body.
  EXPECT_EQ(transport->sent[0], FromHex("04000000 ffffffff00000000 0300000000000000 00000000"
                                        "0000000000000000"));
  // A refused Stop carries its CommandError.
  handler->stop_answer = S::CommandError(Protocol::ErrorType::AccessDenied);
  a = Exchange(CommandRequest(0xFFFFFFFFull, 4, nullptr));
  // A refusal still has status 0, since the status says whether the request was processed; the
  // caller learns of the refusal from the body.
  EXPECT_EQ(a.header.status, Error::NoError);
  EXPECT_EQ(Read<S::CommandError>(a), handler->stop_answer);
  EXPECT_TRUE(handler->errors.empty());
}

// Requests that must be turned away before any operation runs, each with an answer of the type
// that matches the request.
TEST_F(SupervisorServerTest, RefusedRequests) {
  const auto body = BodyOf(S::ProductIdData(1415));
  struct Case {
    const char* name;
    Bytes request;
    protocol::ReqType::Type answer_type;
    id_t answered_id;
    const char* text;
  };
  // Serializes an IPC command and then overwrites the first byte, which is enough because the type
  // is a little-endian number small enough to fit in it. That makes an IPC event without a second
  // kind of header.
  const auto ipc = [&](protocol::ReqType::Type type, id_t id) {
    protocol::IPCCommandReq header;
    header.id = id;
    header.unique_id = 8;
    Bytes bytes = *protocol::Serialize(header, body);
    bytes[0] = static_cast<unsigned char>(type);
    return bytes;
  };
  // Carries id 6, which is valid as a command, so the refusal has to come from the message being
  // an event.
  protocol::EventReq event;
  event.protocol_id = 0;
  event.id = 6;
  event.unique_id = 8;
  // The ids 0 and 13 lie just outside the commands 1 to 12. The two wide ids catch a comparison
  // cut to 32 bits: the lower half of the all-ones id equals Stop's 0xFFFFFFFF, and the other has
  // those bits in its upper half. The row on protocol 1415 uses the valid command 6, so the
  // protocol id alone decides.
  const Case cases[] = {
      {"command 0", CommandRequest(0, 8, body), protocol::ReqType::CommandResp, 0,
       "Unknown command received"},
      {"command 13", CommandRequest(13, 8, body), protocol::ReqType::CommandResp, 13,
       "Unknown command received"},
      {"64-bit all-ones", CommandRequest(~0ull, 8, body), protocol::ReqType::CommandResp, ~0ull,
       "Unknown command received"},
      {"Stop's id in the high half", CommandRequest(0xFFFFFFFF00000000ull, 8, body),
       protocol::ReqType::CommandResp, 0xFFFFFFFF00000000ull, "Unknown command received"},
      {"GetBLAddress on protocol 1415", CommandRequest(6, 8, body, 1415),
       protocol::ReqType::CommandResp, 6, "Unknown command received"},
      {"event", *protocol::Serialize(event, body), protocol::ReqType::EventResp, 6,
       "Events are not allowed by interface"},
      {"IPC command", ipc(protocol::ReqType::IPCCommand, 6), protocol::ReqType::IPCCommandResp,
       6, "Unknow IPC comannd received"},
      {"IPC event", ipc(protocol::ReqType::IPCEvent, 6), protocol::ReqType::IPCEventResp, 6,
       "Unknow IPC event received"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Emptied for each case, so that the count of one below belongs to this request alone.
    handler->errors.clear();
    const Answer a = Exchange(k.request);
    EXPECT_EQ(a.type, k.answer_type);
    EXPECT_EQ(a.header.id, k.answered_id);
    EXPECT_EQ(a.header.unique_id, 8u);
    EXPECT_EQ(a.header.status, Error::BadMessage);
    // Not even an empty container follows the header, unlike the answer to a successful Stop.
    EXPECT_EQ(a.body_bytes, 0u);
    ASSERT_EQ(handler->errors.size(), 1u);
    EXPECT_EQ(handler->errors[0].Code(), Error::BadMessage);
    // The whole text is compared, so rewording a message in the server means changing it here too.
    EXPECT_EQ(handler->errors[0].Descr(), k.text);
  }
  EXPECT_TRUE(handler->calls.empty());
}

TEST_F(SupervisorServerTest, UnreadableRequests) {
  // A complete ProductIdData whose version alone is replaced by 2.0, so the refusal can't be put
  // down to a missing field.
  auto newer = BodyOf(S::ProductIdData(1415));
  newer->Set(fs::kVersionTag, fs::version_t(2, 0));
  // The reverse case: it has a version, 1.1, but no product id.
  auto missing = protocol::create_container();
  missing->Set(fs::kVersionTag, fs::version_t(1, 1));
  struct Case {
    const char* name;
    Bytes request;
    const char* reason_starts;
  };
  // Eight extra bytes after the header, which stand where a container has its element count: they
  // announce 255 elements and none follow. The server reports this in the same words as a request
  // with no body.
  Bytes not_a_container = CommandRequest(7, 4, nullptr);
  for (unsigned char b : FromHex("00000000000000ff")) not_a_container.push_back(b);
  const Case cases[] = {
      {"version 2.0", CommandRequest(7, 4, newer), "Error occured at "},
      {"field missing", CommandRequest(7, 4, missing), "ContainerElementAccessError occured at "},
      {"no body", CommandRequest(7, 4, nullptr), "the request has no body"},
      {"body not a container", not_a_container, "the request has no body"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    handler->errors.clear();
    const Answer a = Exchange(k.request);
    EXPECT_EQ(a.type, protocol::ReqType::CommandResp);
    EXPECT_EQ(a.header.id, 7u);
    EXPECT_EQ(a.header.unique_id, 4u);
    // Status 5 and not 7: the command is known, but its request could not be read.
    EXPECT_EQ(a.header.status, Error::ProcessingError);
    EXPECT_EQ(a.body_bytes, 0u);
    ASSERT_EQ(handler->errors.size(), 1u);
    EXPECT_EQ(handler->errors[0].Code(), Error::ProcessingError);
    // rfind with position 0 finds the text only at the very start, so this is a prefix test. The
    // rest of the message is left open, as it can depend on where the exception was raised.
    EXPECT_EQ(handler->errors[0].Descr().rfind(std::string("Can`t deserialize:") + k.reason_starts, 0),
              0u)
        << handler->errors[0].Descr();
  }
  // No operation may see a half-read request, so none was called.
  EXPECT_TRUE(handler->calls.empty());
}

// A handler that throws or answers twice still gives exactly one answer, so
// that no caller waits for ever.
TEST_F(SupervisorServerTest, FaultyHandlersAnswerOnce) {
  struct Case {
    Mode mode;
    Error::type_t status;
    std::vector<std::pair<Error::type_t, std::string>> errors;  // code, start of the text
  };
  // The status is that of the single answer. Where the handler replied before misbehaving, it
  // stays 0, and the fault shows in the error list alone.
  const Case cases[] = {
      {Mode::Throw, Error::ProcessingError, {{Error::ProcessingError, "registry is locked"}}},
      {Mode::ThrowOther, Error::ProcessingError, {{Error::ProcessingError, "unknown exception"}}},
      // The protocol server alone would report this one and answer nothing.
      {Mode::ThrowFramework, Error::ProcessingError,
       {{Error::ProcessingError, "Error occured at "}}},
      {Mode::ReplyThenThrow, Error::NoError, {{Error::ProcessingError, "after the reply"}}},
      {Mode::ReplyTwice, Error::NoError,
       {{Error::IdMismatch, "Can`t find unique_id in queue"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.mode));
    handler->mode = k.mode;
    handler->errors.clear();
    // One command with a request, one without, and Stop, whose success is answered with an empty
    // container, so that all three kinds of operation meet each fault.
    for (id_t command : {6ull, 11ull, 0xFFFFFFFFull}) {
      SCOPED_TRACE(command);
      transport->sent.clear();
      // Unique id 1 is used again and again; each request has had its answer before the next one
      // takes the id.
      transport->Deliver(CommandRequest(command, 1, BodyOf(S::ProductIdData(1415))));
      ASSERT_EQ(transport->sent.size(), 1u);
      const Answer a = Decode(transport->sent[0]);
      EXPECT_EQ(a.header.id, command);
      EXPECT_EQ(a.header.status, k.status);
      // A body is present exactly when the status is 0. This holds for Stop too, because its empty
      // container still takes 8 bytes.
      EXPECT_EQ(a.body_bytes == 0, k.status != Error::NoError);
      // Fatal on a mismatch, because the loop below indexes both lists with the same counter.
      ASSERT_EQ(handler->errors.size(), k.errors.size());
      for (std::size_t i = 0; i < k.errors.size(); ++i) {
        EXPECT_EQ(handler->errors[i].Code(), k.errors[i].first);
        EXPECT_EQ(handler->errors[i].Descr().rfind(k.errors[i].second, 0), 0u)
            << handler->errors[i].Descr();
      }
      handler->errors.clear();
    }
  }
  // The connection serves on.
  handler->mode = Mode::Reply;
  EXPECT_EQ(Exchange(CommandRequest(6, 2, BodyOf(S::ProductIdData(1415)))).header.status,
            Error::NoError);
}

TEST_F(SupervisorServerTest, LateRepliesKeepTheirUniqueIds) {
  handler->mode = Mode::Keep;
  // Two different commands are left open together, so that a mixed-up pair of command id and
  // unique id would show.
  transport->Deliver(CommandRequest(6, 1, BodyOf(S::ProductIdData(1415))));
  transport->Deliver(CommandRequest(12, 2, BodyOf(S::ProductIdData(1415))));
  ASSERT_EQ(handler->kept.size(), 2u);
  EXPECT_TRUE(transport->sent.empty());

  // Answered in reverse order: the reply to request 2 goes out first and must not be held back
  // behind request 1.
  handler->kept[1]();
  handler->kept[0]();
  ASSERT_EQ(transport->sent.size(), 2u);
  const Answer second = Decode(transport->sent[0]);
  const Answer first = Decode(transport->sent[1]);
  EXPECT_EQ(second.header.id, 12u);
  EXPECT_EQ(second.header.unique_id, 2u);
  EXPECT_EQ(Read<S::TaskProcessStateData>(second), handler->state);
  EXPECT_EQ(first.header.id, 6u);
  EXPECT_EQ(first.header.unique_id, 1u);
  EXPECT_EQ(Read<S::BLAddress>(first), handler->address);
  EXPECT_TRUE(handler->errors.empty());
}

TEST_F(SupervisorServerTest, ReplyAfterTheClientHasGone) {
  handler->mode = Mode::Keep;
  transport->Deliver(CommandRequest(6, 1, BodyOf(S::ProductIdData(1415))));
  transport->Deliver(CommandRequest(0xFFFFFFFFull, 2, nullptr));
  ASSERT_EQ(handler->kept.size(), 2u);
  // A weak reference watches the object without keeping it alive, and the fixture's own reference
  // is dropped next, so from here on its lifetime depends on the protocol server and the held-back
  // replies.
  std::weak_ptr<Supervisor<protocol::AsyncServer>> object = server;
  server.reset();

  transport->Fail(CommonFiles::Transport::Error(CommonFiles::Transport::ErrorReason::PeerClosed));
  ASSERT_EQ(handler->errors.size(), 1u);
  EXPECT_EQ(handler->errors[0].Code(), Error::PeerClosed);
  // The pending replies keep the server object.
  EXPECT_FALSE(object.expired());

  // Both replies run after the disconnect: neither is written, and each adds one error to the one
  // already there, which makes three.
  for (auto& reply : handler->kept) reply();
  EXPECT_TRUE(transport->sent.empty());
  ASSERT_EQ(handler->errors.size(), 3u);
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(handler->errors[i].Code(), Error::TransportError);
    EXPECT_EQ(handler->errors[i].Descr(), "Connection has been already closed by client");
  }
  // Running a reply doesn't release it, as the stored closure still holds the callback. Clearing
  // the list drops the last references to the server object.
  handler->kept.clear();
  EXPECT_TRUE(object.expired());
}

TEST_F(SupervisorServerTest, ReplyAfterAFailedWrite) {
  handler->mode = Mode::Keep;
  transport->Deliver(CommandRequest(6, 1, BodyOf(S::ProductIdData(1415))));
  transport->Deliver(CommandRequest(8, 2, BodyOf(S::ProductIdData(1415))));
  ASSERT_EQ(handler->kept.size(), 2u);

  // The first answer's write finds the peer gone; the protocol server lives
  // on (a receive is still outstanding), but the second reply is not tried.
  transport->send_outcome =
      CommonFiles::Transport::Error(CommonFiles::Transport::ErrorReason::PeerClosed);
  // The failed write is reported as PeerClosed, which marks the connection as closed for the reply
  // that follows.
  handler->kept[0]();
  handler->kept[1]();
  // The list counts the attempt whose write failed; a second entry would mean that the other reply
  // had been tried as well.
  EXPECT_EQ(transport->sent.size(), 1u);
  ASSERT_EQ(handler->errors.size(), 2u);
  EXPECT_EQ(handler->errors[0].Code(), Error::PeerClosed);
  // A different code from the first, because this error comes from the server declining to send
  // and not from a write that failed.
  EXPECT_EQ(handler->errors[1].Code(), Error::TransportError);
  EXPECT_EQ(handler->errors[1].Descr(), "Connection has been already closed by client");
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
