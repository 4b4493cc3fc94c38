// The event protocol server on an accepted local socket, driven by a fake
// event manager that writes raw requests and reads the answers.
#include "event_manager_iface/event_protocol.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/testing/memory_async_transport.h"
#include "common_files/testing/temp_folder.h"
#include "event_manager_iface/testing/fake_event_sender.h"
#include "libnet/acceptor.h"
#include "libnet/async_transport.h"
#include "libnet/local_socket.h"
#include "libnet/poll_loop.h"
#include "spoor/testing/recording_sink.h"
#include "spoor/trace_manager.h"

namespace EventManagerIface {
namespace Events {
namespace {

using Loom::protocol::Error;
using EventManagerIface::testing::Answer;
using EventManagerIface::testing::FakeEventSender;

// One handler operation as it was recorded. Control commands carry no event or task identifiers
// into the handler, so their entries hold 0 in all three.
struct Call {
  std::string operation;
  id_t event_id, task_id, runtime_task_id;
};

// Records every call; throws from ThreatDetected when told to.
class RecordingHandler : public Ievent_protocolAsyncHandlers {
 public:
  // None of the three commands is answered here: the responder is only stored, and a test decides
  // whether and when to run it.
  void CommandStop(const Responder& respond) override { Command("CommandStop", respond); }
  void CommandPause(const Responder& respond) override { Command("CommandPause", respond); }
  void CommandResume(const Responder& respond) override { Command("CommandResume", respond); }

// Expands to one override per table row, so the class stays concrete when the table gains a row.
// The recorded name is glued from literals: the suffix ThreatDetectedEvent gives
// "EventThreatDetectedEvent", which is the text the tests compare with.
#define RECORD_(id, name, suffix, payload)                                                    \
  void Event##suffix(id_t event_id, id_t task_id, id_t runtime_task_id, const payload& data) \
      override {                                                                              \
    Record("Event" #suffix, event_id, task_id, runtime_task_id, data);                        \
  }
  HALVGARD_EVENT_TABLE(RECORD_)
#undef RECORD_

  void OnError(const Error& error) override {
    // Reports arrive on the poll-loop thread while the test thread waits in WaitForErrors, hence
    // the lock and the notification.
    std::lock_guard<std::mutex> guard(mutex_);
    errors.push_back(error);
    changed_.notify_all();
  }

  // Kept in a list of its own rather than in `errors`, so a test can prove which of the two ways a
  // failure was reported.
  void OnConnectionFailed(const Error& error) override {
    std::lock_guard<std::mutex> guard(mutex_);
    failed_connections.push_back(error);
    changed_.notify_all();
  }
  // The count is cumulative over the handler's life, not per call: to wait for one more failure,
  // pass the previous total plus one. Returns false if the total is not reached within 30 s.
  bool WaitForFailedConnections(std::size_t count) {
    std::unique_lock<std::mutex> guard(mutex_);
    return changed_.wait_for(guard, std::chrono::seconds(30),
                             [&] { return failed_connections.size() >= count; });
  }
  std::vector<Error> FailedConnections() {
    std::lock_guard<std::mutex> guard(mutex_);
    return failed_connections;
  }

  // Waits (with a deadline) until `count` errors were reported.
  bool WaitForErrors(std::size_t count) {
    std::unique_lock<std::mutex> guard(mutex_);
    return changed_.wait_for(guard, std::chrono::seconds(30),
                             [&] { return errors.size() >= count; });
  }

  // Returns a copy taken under the lock, so a test can go through it while the loop thread appends
  // further calls. Each use is a new snapshot.
  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> guard(mutex_);
    return calls;
  }
  std::vector<Error> Errors() {
    std::lock_guard<std::mutex> guard(mutex_);
    return errors;
  }

  // Neither this flag nor `last_threat` is guarded by the mutex. The order of the test provides
  // for that: set the flag before sending the event, and read the payload after the event's status
  // has come.
  bool throw_on_threat = false;
  Vigil::Events::ThreatDetectedEventData last_threat;
  // The responder of the latest command; each new command overwrites it, so an earlier one can no
  // longer be run from here.
  Responder held;

 private:
  template <class Payload>
  void Record(const char* operation, id_t event_id, id_t task_id, id_t runtime_task_id,
              const Payload& data) {
    // The handler template is instantiated for every payload type of the table, and `last_threat`
    // accepts just this one; `if constexpr` drops the assignment for the others, which would not
    // compile otherwise.
    if constexpr (std::is_same_v<Payload, Vigil::Events::ThreatDetectedEventData>) {
      // Thrown before the call is recorded, so a failed event leaves no entry in `calls`.
      if (throw_on_threat) throw std::runtime_error("handler failed");
      last_threat = data;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    calls.push_back({operation, event_id, task_id, runtime_task_id});
  }
  // The call and its responder are stored under one lock: once Calls() shows the command, `held`
  // is already the matching responder.
  void Command(const char* operation, const Responder& respond) {
    std::lock_guard<std::mutex> guard(mutex_);
    calls.push_back({operation, 0, 0, 0});
    held = respond;
  }

  // Guards the three lists below; `changed_` signals growth of the two error lists, not of
  // `calls`.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls;
  std::vector<Error> errors;
  std::vector<Error> failed_connections;
};

// A receiver: a listening socket in a poll loop on its own thread, serving
// every connection with an event protocol server and one handler.
class Receiver {
 public:
  Receiver(const std::string& path, std::shared_ptr<RecordingHandler> handler)
      : manager_(std::make_shared<Net::Manager>()), handler_(std::move(handler)) {
    listener_ = std::make_shared<Net::LocalSocket>();
    // Fails before the thread is started. The destructor does not run for a constructor that
    // throws, so a loop already running would never be stopped or joined.
    if (listener_->Listen(Net::Net_addr<1>(path), 5) != 0)
      throw std::runtime_error("listen: " + listener_->LastErrStr());
    // The callback runs on the loop thread and uses `handler_` through `this`, so the receiver
    // must outlive the loop; the destructor sees to it by joining. All connections share the one
    // handler, and their calls and errors land in the same lists.
    acceptor_ = std::make_unique<Net::Acceptor<Net::LocalSocket>>(
        listener_, manager_,
        [this](std::shared_ptr<Net::LocalSocket> socket, std::weak_ptr<Net::IPoller> poller) {
          // Nothing is kept: the connection owns its servers.
          event_protocol<Loom::protocol::AsyncServer>::Start(
              Net::CreateAsyncServerTransport(socket, poller), handler_);
        });
    // Started last, when the listener and the acceptor that the loop is to serve are in place.
    loop_ = std::thread([this] { manager_->Start(false); });
  }
  // The order matters: stop the loop, wait for its thread, and only then destroy the acceptor, so
  // that no accept callback can be running while it goes away. Destroying a thread that is still
  // joinable would end the process.
  ~Receiver() {
    manager_->Stop();
    loop_.join();
    acceptor_.reset();
  }

 private:
  std::shared_ptr<Net::Manager> manager_;
  std::shared_ptr<RecordingHandler> handler_;
  Net::LocalSocketP listener_;
  std::unique_ptr<Net::Acceptor<Net::LocalSocket>> acceptor_;
  std::thread loop_;
};

// The members depend on their order of declaration. The folder must exist before the socket path
// in it is used, and the receiver must listen before the sender is given that path. Destruction
// runs in reverse: the sender goes first, the folder last.
class EventProtocolTest : public ::testing::Test {
 protected:
  CommonFiles::testing::TempFolder folder;
  std::string path = folder / "events";
  std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
  Receiver receiver{path, handler};
  FakeEventSender sender{path};

  // The next answer, which must come.
  Answer Next(const char* waited_for) {
    // ADD_FAILURE is used because the ASSERT macros need a function returning void. After a
    // failure the caller gets a default Answer and carries on with its own checks.
    auto answer = sender.Receive();
    if (!answer) {
      ADD_FAILURE() << "no answer within 30 s: " << waited_for;
      return {};
    }
    return *answer;
  }
};

const Vigil::Events::ThreatDetectedEventData kThreat(
    Vigil::Events::ObjectProcessingData(L"/tmp/x", Vigil::Events::ObjectProcessedSource::LocalFile),
    L"x", L"EICAR", Loom::Settings::VerdictType::Virware, Loom::Settings::DangerLevel::High,
    Vigil::Events::DetectCertainty::Sure);

// All three requests are written before any answer is read, so the loop below also checks that the
// answers keep the order of the requests.
TEST_F(EventProtocolTest, EventsReachTheirHandlerAndAreAcknowledgedInOrder) {
  const auto threat = FakeEventSender::Payload(kThreat);
  sender.SendEvent(1415, 3, 7, 12, 100, threat);
  sender.SendEvent(1415, 5123, 1, 2, 101,
                   FakeEventSender::Payload(Vigil::Quarantine::Server::Events::Object()));
  sender.SendEvent(1415, 5126, 1, 2, 102,
                   FakeEventSender::Payload(Vigil::Quarantine::Server::Events::Object()));
  for (id_t unique : {100, 101, 102}) {
    const Answer a = Next("an event status");
    EXPECT_EQ(a.type, 5u) << "event status";
    EXPECT_EQ(a.unique_id, unique);
    EXPECT_EQ(a.status, 0u);
  }
  // No wait is needed: the server sends a status after the handler operation has returned, so
  // three statuses mean three recorded calls.
  const auto calls = handler->Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].operation, "EventThreatDetectedEvent");
  EXPECT_EQ(calls[0].event_id, 3u);
  EXPECT_EQ(calls[0].task_id, 7u);
  EXPECT_EQ(calls[0].runtime_task_id, 12u);
  EXPECT_EQ(handler->last_threat, kThreat);
  // One payload, two events, two operations.
  EXPECT_EQ(calls[1].operation, "EventObjectRemovedFromQuarantine");
  EXPECT_EQ(calls[2].operation, "EventObjectRestoredFromBackup");
  EXPECT_TRUE(handler->Errors().empty());
}

TEST_F(EventProtocolTest, RequestsWithoutAMatchAreRefusedWithStatus7) {
  struct Case {
    const char* name;
    std::function<void()> send;
    std::uint32_t answer_type;
    const char* text;
  };
  const auto threat = FakeEventSender::Payload(kThreat);
  // The identifiers are chosen to catch narrowing. 3 + 2^32 is 4294967299, whose low 32 bits are
  // 3, so a 32-bit comparison would take it for ThreatDetected. Likewise all 64 bits set, cut to
  // 32, would be 4294967295, the stop command.
  const Case cases[] = {
      {"another protocol", [&] { sender.SendEvent(1416, 3, 0, 0, 1, threat); }, 5,
       "Unknow event received"},
      {"an identifier above 32 bits", [&] { sender.SendEvent(1415, 3 + (1ULL << 32), 0, 0, 2, threat); },
       5, "Unknow event received"},
      {"an identifier without a row", [&] { sender.SendEvent(1415, 12, 0, 0, 3, threat); }, 5,
       "Unknow event received"},
      {"an unknown command", [&] { sender.SendCommand(1415, 5, 4); }, 4,
       "Unknown command received"},
      {"all 64 bits set is no command", [&] { sender.SendCommand(1415, ~0ULL, 5); }, 4,
       "Unknown command received"},
      {"a stop for another protocol", [&] { sender.SendCommand(1416, 4294967295u, 6); }, 4,
       "Unknown command received"},
      {"an IPC command", [&] { sender.SendIPC(2, 9, 7); }, 6, "Unknow IPC comannd received"},
      {"an IPC event", [&] { sender.SendIPC(3, 9, 8); }, 7, "Unknow IPC event received"},
  };
  // The handler keeps the errors of earlier cases, so the expected total grows by one with each
  // case.
  std::size_t reported = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.send();
    const Answer a = Next(k.name);
    EXPECT_EQ(a.type, k.answer_type);
    EXPECT_EQ(a.status, 7u);
    // Must be an ASSERT: the next line calls back() on the list, which is not allowed while it is
    // empty.
    ASSERT_TRUE(handler->WaitForErrors(++reported));
    const Error e = handler->Errors().back();
    EXPECT_EQ(e.Code(), 7u);
    EXPECT_EQ(e.Descr(), k.text);
  }
  EXPECT_TRUE(handler->Calls().empty());
}

TEST_F(EventProtocolTest, UnreadablePayloadsAreReportedAndAnsweredWith5) {
  // A payload of another major version.
  auto newer = Loom::protocol::create_container();
  Loom::protocol::def_serialize(Loom::Events::Settings::AVBasesAttachedEventData(1, 2), newer);
  // Overwrites the version after a normal serialization, so the version is the only thing wrong
  // with this payload.
  newer->Set(fabric::Serialization::kVersionTag, fabric::Serialization::version_t(2, 0));
  std::vector<unsigned char> newer_bytes;
  newer->GetBinary(newer_bytes, false);
  // An enumeration number outside its table.
  auto spoiled = Loom::protocol::create_container();
  Loom::protocol::def_serialize(kThreat, spoiled);
  // The source sits in the nested Object container, so the error has to come up from an inner
  // level of the payload. 4 has no entry in the table of ObjectProcessedSource.
  spoiled->GetContainer(fabric::Serialization::Tag(1, L"Object"))
      ->Set(fabric::Serialization::Tag(2, L"ObjectSource"), 4);
  std::vector<unsigned char> spoiled_bytes;
  spoiled->GetBinary(spoiled_bytes, false);

  sender.SendEvent(1415, 2049, 0, 0, 1, newer_bytes);
  sender.SendEvent(1415, 3, 0, 0, 2, spoiled_bytes);
  sender.SendEvent(1415, 3, 0, 0, 3, {});
  for (id_t unique : {1, 2, 3}) {
    const Answer a = Next("a refusal of an unreadable payload");
    EXPECT_EQ(a.unique_id, unique);
    EXPECT_EQ(a.status, 5u);
  }
  ASSERT_TRUE(handler->WaitForErrors(3));
  for (const Error& e : handler->Errors()) {
    EXPECT_EQ(e.Code(), 5u);
    EXPECT_EQ(e.Descr().rfind("Can`t deserialize:", 0), 0u) << e.Descr();
  }
  // The second error belongs to the spoiled enumeration; its text must name the enumeration, so
  // that the reason tells what was wrong and not merely that reading failed.
  EXPECT_NE(handler->Errors()[1].Descr().find("ObjectProcessedSource"),
            std::string::npos);
  EXPECT_TRUE(handler->Calls().empty());

  // The connection goes on.
  sender.SendEvent(1415, 3, 0, 0, 4, FakeEventSender::Payload(kThreat));
  EXPECT_EQ(Next("the status of a good event").status, 0u);
}

TEST_F(EventProtocolTest, EveryDroppedEventIsTracedWithItsReason) {
  auto log = std::make_shared<spoor::testing::RecordLog>();
  // Installed before the first request, so that no trace line can be missed.
  spoor::testing::RecordTraceInto(log, spoor::TraceLevel::Debug);
  // A TaskStateChanged whose state has no name, as a product may send it.
  auto state = Loom::protocol::create_container();
  Loom::protocol::def_serialize(Loom::Events::Settings::TaskStateEventData(), state);
  state->Set(fabric::Serialization::Tag(1, L"TaskState"), 7424);
  std::vector<unsigned char> state_bytes;
  state->GetBinary(state_bytes, false);

  sender.SendEvent(1415, 6146, 9, 0, 1, state_bytes);
  sender.SendEvent(1415, 12, 9, 0, 2, state_bytes);
  // The identifier has a row, yet the expected line calls it "unknown": for another protocol the
  // server does not consult the event table at all.
  sender.SendEvent(1416, 6146, 9, 0, 3, state_bytes);
  // Each drop is traced before its status is sent, so after the third answer the log is complete
  // and can be compared as a whole.
  for (std::uint32_t status : {5u, 7u, 7u}) EXPECT_EQ(Next("a refusal").status, status);
  ASSERT_TRUE(handler->WaitForErrors(3));
  EXPECT_TRUE(handler->Calls().empty());
  EXPECT_EQ(log->Lines(),
            (std::vector<std::string>{
                "t/em:em:4:event 6146 (TaskStateChanged) of task 9, protocol 1415, request 1 "
                "dropped: Can`t deserialize:Cannot find description for 7424 in enum TaskState",
                "t/em:em:4:event 12 (unknown) of task 9, protocol 1415, request 2 dropped: no "
                "such event",
                "t/em:em:4:event 6146 (unknown) of task 9, protocol 1416, request 3 dropped: "
                "another protocol"}));
}

TEST_F(EventProtocolTest, ControlCommandsAreAnsweredWhenTheResponderRuns) {
  sender.SendCommand(1415, 4294967295u, 77);
  // Besides proving the silence, these 200 ms give the loop thread time to deliver the command,
  // which the next check relies on.
  EXPECT_FALSE(sender.Receive(std::chrono::milliseconds(200))) << "nothing before the responder";
  ASSERT_EQ(handler->Calls().size(), 1u);
  EXPECT_EQ(handler->Calls()[0].operation, "CommandStop");
  // Runs on the test's thread, not on the loop's, as a handler that finishes its work later would
  // do.
  handler->held();
  const Answer a = Next("the stop command's result");
  EXPECT_EQ(a.type, 4u);
  EXPECT_EQ(a.id, 4294967295u);
  EXPECT_EQ(a.unique_id, 77u);
  EXPECT_EQ(a.status, 0u);
  EXPECT_EQ(a.payload, std::vector<unsigned char>(8, 0)) << "an empty container";

  sender.SendCommand(1415, 4294967294u, 78);
  // The pause is left unanswered on purpose. The next answer must then be that of request 79,
  // which shows that an open command does not hold up the requests after it.
  sender.SendEvent(1415, 2054, 0, 0, 79,
                   FakeEventSender::Payload(Loom::Events::Settings::NothingToUpdateEventData()));
  EXPECT_EQ(Next("the event after a pause").unique_id, 79u);
  ASSERT_EQ(handler->Calls().size(), 3u);
  EXPECT_EQ(handler->Calls()[1].operation, "CommandPause");

  handler->held = nullptr;  // it holds the server, which holds the handler
}

TEST(EventProtocolResponderTest, AResponderWhoseConnectionIsGoneOnlyReports) {
  auto handler = std::make_shared<RecordingHandler>();
  auto gone = std::make_shared<Loom::protocol::testing::MemoryAsyncTransport>();
  CommonFiles::Transport::AsyncTransportWeakP weak = gone;
  // The transport is gone before the server starts, so nothing keeps the AsyncServer alive once
  // Start returns, and RespSpecial finds its weak pointer expired.
  gone.reset();
  auto server = event_protocol<Loom::protocol::AsyncServer>::Start(weak, handler);
  server->RespSpecial(kCommandStop, 5);
  const auto errors = handler->Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.back().Code(), 1u);
  EXPECT_EQ(errors.back().Descr(), "Connection has been already closed by client");
}

TEST_F(EventProtocolTest, AThrowingHandlerIsReportedAndTheNextEventServed) {
  auto log = std::make_shared<spoor::testing::RecordLog>();
  spoor::testing::RecordTraceInto(log, spoor::TraceLevel::Debug);
  handler->throw_on_threat = true;
  sender.SendEvent(1415, 3, 0, 0, 1, FakeEventSender::Payload(kThreat));
  ASSERT_TRUE(handler->WaitForErrors(1));
  EXPECT_EQ(handler->Errors()[0].Code(), 5u);
  // The trace is written before the exception is passed on to the request server, so it is in the
  // log by the time the error has been reported.
  EXPECT_EQ(log->Lines(), std::vector<std::string>{
                              "t/em:em:4:event 3 (ThreatDetected) of task 0, protocol 1415, "
                              "request 1 dropped: the handler failed: handler failed"});
  EXPECT_EQ(Next("the failed event's status").status, 5u);
  // `throw_on_threat` is still set, but it concerns the threat payload alone, so this event
  // succeeds on the same connection.
  sender.SendEvent(1415, 2054, 0, 0, 2,
                   FakeEventSender::Payload(Loom::Events::Settings::NothingToUpdateEventData()));
  const Answer a = Next("the next event's status");
  EXPECT_EQ(a.unique_id, 2u);
  EXPECT_EQ(a.status, 0u);
}

// A stream that cannot be read on (a packet above the limit, one that is no
// request) closes its connection; the handler hears of it apart from the
// errors of the requests (OnConnectionFailed, not OnError).
TEST_F(EventProtocolTest, ABrokenStreamClosesItsConnectionAndIsToldApart) {
  const struct {
    const char* name;
    std::function<void(FakeEventSender&)> send;
  } cases[] = {
      {"a length above the limit", [](FakeEventSender& s) { s.SendRaw({0x7F, 0xFF, 0xFF, 0xFF}); }},
      {"no request", [](FakeEventSender& s) { s.SendPacket({1, 0, 0, 0, 0x87, 0x05, 0, 0}); }},
  };
  std::size_t failed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a connection of its own, since the server closes it. The fixture's `sender`
    // stays connected meanwhile and is used at the end.
    FakeEventSender broken(path);
    c.send(broken);
    EXPECT_TRUE(broken.PeerClosed());
    // The server shuts the connection down before it tells the handler, so the peer can see the
    // end first; checking the list without waiting would be a race.
    EXPECT_TRUE(handler->WaitForFailedConnections(++failed));
  }
  EXPECT_TRUE(handler->Errors().empty());
  // The other connection goes on.
  sender.SendEvent(1415, 2054, 0, 0, 2,
                   FakeEventSender::Payload(Loom::Events::Settings::NothingToUpdateEventData()));
  EXPECT_EQ(Next("an event on the other connection").status, 0u);
}

}  // namespace
}  // namespace Events
}  // namespace EventManagerIface
