/*
 * Checks the statistics commands at the level of bytes: what each one sends, what it makes of the
 * answer and what it leaves alone on failure. Most tests use a MemoryTransport, where an answer is
 * queued first, the synchronous call consumes it, and the sent bytes are then compared with a
 * header and request built by the test helpers. Sample() supplies a request or reply for each type
 * in the command list, so the cases can be generated from that list. The last test repeats one
 * exchange over a real local socket with a peer thread.
 */
#include "statistics_iface/src/statistics_protocol.h"

#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/error.h"
#include "Loom/protocol/testing/command_bytes.h"
#include "Loom/protocol/testing/memory_transport.h"
#include "Loom/protocol/testing/wire_bytes.h"
#include "libnet/sync_transport.h"
#include "libnet/testing/peer_socket.h"

namespace Vigil::Statistics {
namespace {

using Loom::protocol::testing::Bytes;
using Loom::protocol::testing::FromHex;
using Loom::protocol::testing::MemoryTransport;
using Loom::protocol::testing::WireBytes;

constexpr auto RequestHeader = Loom::protocol::testing::ProductCommandHeader;

using Loom::protocol::testing::Concat;
constexpr auto Answer = Loom::protocol::testing::CommandAnswer;

// What follows the header when a command has no request of its own.
const Bytes kEmptyContainer = FromHex("0000000000000000");

class StatisticsProtocolTest : public ::testing::Test {
 protected:
  // Must stay declared before `protocol`: members are initialised in this order, and the next one
  // takes a copy of this pointer.
  std::shared_ptr<MemoryTransport> transport = std::make_shared<MemoryTransport>();
  // The ids 7 and 9 come back in the RequestHeader(7, 9, cmd) expected below.
  StatisticsProtocol<Loom::protocol::SyncClient> protocol{7, 9, transport};
};

// One value unlike the default for every type the commands carry.
template <class T>
T Sample();
// The general Sample() has no definition, so a command type added without a specialisation here
// fails to build.
template <>
DateInterval Sample() { return DateInterval(1600000000, 1700000000); }
template <>
DateIntervalSegments Sample() { return DateIntervalSegments(Sample<DateInterval>(), 10); }
template <>
DateIntervalTaskId Sample() { return DateIntervalTaskId(Sample<DateInterval>(), TaskId(33)); }
template <>
TaskId Sample() { return TaskId(33); }
template <>
RuntimeTaskId Sample() { return RuntimeTaskId(44); }
// A default T with one member set.
template <class T, class Member, class Value>
T With(Member member, Value value) {
  // Member is deduced apart from T because the pointer may belong to a base class:
  // &ScanCounters::ThreatsFound is applied to an AVProductStatistics.
  T t;
  t.*member = value;
  return t;
}
template <>
AVProductInfo Sample() { return With<AVProductInfo>(&AVProductInfo::AVProductName, L"Halvgard"); }
template <>
AVProductStatistics Sample() { return With<AVProductStatistics>(&ScanCounters::ThreatsFound, 3); }
template <>
AVQuarantineStatistics Sample() {
  return With<AVQuarantineStatistics>(&AVQuarantineStatistics::ManualySavedObjects, 2);
}
template <>
AVOASTasksStatistics Sample() { return With<AVOASTasksStatistics>(&ScanCounters::ScanErrors, 4); }
template <>
AVODSTasksStatistics Sample() { return With<AVODSTasksStatistics>(&ScanCounters::CuredObjects, 5); }
template <>
AVBackupStatistics Sample() {
  return With<AVBackupStatistics>(&AVBackupStatistics::RestoredObjects, 6);
}
template <>
AVUpdateStatistics Sample() {
  return With<AVUpdateStatistics>(&AVUpdateStatistics::CurrentBasesState,
                                  Loom::Update::AVBasesState::UpToDate);
}
template <>
AVVirusesStatisticsArray Sample() {
  // Each call allocates a new element, so two samples are equal only if the comparison looks at
  // the elements and not at their pointers.
  AVVirusesStatisticsArray top;
  top.StatisticsArray.push_back(std::make_shared<AVVirusesStatistics>(
      With<AVVirusesStatistics>(&AVVirusesStatistics::VirusName, L"EICAR")));
  return top;
}
template <>
AVODSTasksStatisticsByTaskId Sample() {
  return With<AVODSTasksStatisticsByTaskId>(&ScanCounters::NotCuredObjects, 7);
}
template <>
AVTasksStatisticsByTaskId Sample() {
  // Filled by hand because With() sets a single member.
  AVTasksStatisticsByTaskId run;
  run.TaskState = Loom::Settings::TaskState::Stopping;
  run.Date = 1700000001;
  return run;
}

// Each command: the number the task expects (written out here, apart from
// the declaration), the request it must send and a call that reads the
// scripted reply and says whether it came back whole.
TEST_F(StatisticsProtocolTest, EveryCommandSendsItsNumberAndRequest) {
  const std::map<std::string, unsigned long long> expected_ids = {
      {"GetProductInfo", 1},
      {"GetProductStatistics", 2},
      {"GetQuarantineStatistics", 3},
      {"GetOASTasksStatistics", 4},
      {"GetODSTasksStatistics", 5},
      {"GetBackupStatistics", 6},
      {"GetUpdateStatistics", 7},
      {"GetTopViruses", 14},
      {"GetODSTasksStatisticsByTaskId", 15},
      {"GetUpdateTasksStatisticsByTaskId", 16},
      {"GetODSTasksStatisticsByRuntimeTaskId", 17},
      {"DropStatistics", 18},
      {"GetTasksStatisticsByRuntimeTaskId", 19},
  };
  // One command's check: `request` is the bytes expected after the header, `reply` the payload of
  // the scripted answer, and `call` returns whether the decoded reply equals the sample.
  struct Case {
    const char* name;
    unsigned long long declared_id;
    Bytes request;
    Bytes reply;
    std::function<bool(const StatisticsProtocolCommandsSync&)> call;
  };
// Turns one entry of the command list into a Case. GetTopViruses, for instance, yields its name as
// text, 14, the bytes of a sample DateIntervalSegments and of a sample reply, and a call that
// compares the result. The comma at the end separates the entries.
#define STATISTICS_CASE_(Name, Id, Request, Reply)                       \
  {#Name, Id, WireBytes(Sample<Request>()), WireBytes(Sample<Reply>()),  \
   [](const StatisticsProtocolCommandsSync& c) {                         \
     Reply r;                                                            \
     c.Name(Sample<Request>(), r);                                       \
     return r == Sample<Reply>();                                        \
   }},
  // The first two commands lack a request, so they are not in the list and are written out by
  // hand.
  const Case cases[] = {
      {"GetProductInfo", StatisticsCommand::GetProductInfo, kEmptyContainer,
       WireBytes(Sample<AVProductInfo>()),
       [](const StatisticsProtocolCommandsSync& c) {
         AVProductInfo r;
         c.GetProductInfo(r);
         return r == Sample<AVProductInfo>();
       }},
      {"DropStatistics", StatisticsCommand::DropStatistics, kEmptyContainer, {},
       [](const StatisticsProtocolCommandsSync& c) {
         c.DropStatistics();  // an answer without any payload completes it
         return true;
       }},
      VIGIL_STATISTICS_COMMANDS(STATISTICS_CASE_)};
#undef STATISTICS_CASE_
  // 11 listed commands and 2 by hand make 13. A command added to the list changes the left side by
  // itself and fails here until its number is also written in expected_ids.
  ASSERT_EQ(std::size(cases), expected_ids.size());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const unsigned long long cmd = expected_ids.at(k.name);
    EXPECT_EQ(k.declared_id, cmd);
    // Emptied for each case, so that sent[0] below is this command's message.
    transport->sent.clear();
    // Queued before the call, which is synchronous and needs its answer waiting.
    transport->answers.push_back(Answer(cmd, 0, k.reply));
    EXPECT_TRUE(k.call(protocol.GetCommands()));
    // Stops the test here if nothing was sent, since the next line reads the first element.
    ASSERT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(transport->sent[0], Concat(RequestHeader(7, 9, cmd), k.request));
  }
}

TEST_F(StatisticsProtocolTest, FailedAnswersLeaveTheReplyUntouched) {
  // The reply starts with 11 and the answers carry 99, so a payload decoded in spite of the error
  // would show.
  AVQuarantineStatistics earlier;
  earlier.RestoredObjects = 11;
  AVQuarantineStatistics sent;
  sent.RestoredObjects = 99;
  struct Case {
    const char* name;
    Bytes answer;
    Loom::protocol::Error::type_t code;
    const char* text;
  };
  // The command under test is 3. The first answer has a sound payload but status 3, which becomes
  // the error code; the second is successful but names command 2; the third matches in both, but
  // its payload cannot be decoded.
  const Case cases[] = {
      {"status 3", Answer(3, 3, WireBytes(sent)), static_cast<Loom::protocol::Error::type_t>(3),
       ""},
      {"answer for command 2", Answer(2, 0, WireBytes(sent)), Loom::protocol::Error::IdMismatch,
       "Received cmd id don`t match to expected cmd id"},
      {"payload that is no container", Answer(3, 0, FromHex("0102")),
       Loom::protocol::Error::BadMessage, "Internal data deserialize error"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    transport->answers.push_back(k.answer);
    AVQuarantineStatistics reply = earlier;
    try {
      protocol->GetQuarantineStatistics(DateInterval(), reply);
      // Reached when the call returns normally; it records the failure without throwing, so the
      // reply is still compared afterwards.
      ADD_FAILURE() << "no error";
    } catch (const Loom::protocol::Error& e) {
      EXPECT_EQ(e.Code(), k.code);
      EXPECT_EQ(e.Descr(), k.text);
    }
    EXPECT_TRUE(reply == earlier);
  }
  // Dropping fails only on the answer itself.
  transport->answers.push_back(Answer(18, 3, {}));
  EXPECT_THROW(protocol->DropStatistics(), Loom::protocol::Error);
  // The same two bytes made GetQuarantineStatistics fail above; here they pass because the payload
  // of this answer is not read.
  transport->answers.push_back(Answer(18, 0, FromHex("0102")));
  EXPECT_NO_THROW(protocol->DropStatistics());
}

TEST(StatisticsProtocolIdsTest, IdsBeyond32BitsAreRefused) {
  auto transport = std::make_shared<MemoryTransport>();
  // 1ULL << 32 is 4294967296, one more than 32 bits can hold. The first id is tried here and the
  // second below, and the constructor itself must throw.
  EXPECT_THROW(StatisticsProtocol<Loom::protocol::SyncClient>(1ULL << 32, 1, transport),
               std::out_of_range);
  EXPECT_THROW(StatisticsProtocol<Loom::protocol::SyncClient>(1, ~0ULL, transport),
               std::out_of_range);
  // The refusal comes before anything reaches the transport.
  EXPECT_TRUE(transport->sent.empty());
}

using StatisticsProtocolSocketTest = Net::testing::PeerSocketTest;

TEST_F(StatisticsProtocolSocketTest, TopVirusesTravelOverALocalSocket) {
  AVVirusesStatisticsArray top;
  for (const wchar_t* name : {L"EICAR", L"Trojan.\u00c5"}) {
    top.StatisticsArray.push_back(std::make_shared<AVVirusesStatistics>());
    top.StatisticsArray.back()->VirusName = name;
    // 2^40 needs more than 32 bits, so a counter cut short on the way would make the replies
    // differ.
    top.StatisticsArray.back()->InfectedObjects = 1ULL << 40;
  }
  const DateIntervalSegments request(DateInterval(0, 1700000000), 2);
  Bytes received;
  std::thread peer = Peer([&](Net::LocalSocketP socket) {
    auto server = Net::CreateSyncServerTransport(socket);
    auto got = server->Recv();
    // Copies the request out of the range Recv() returned, for the comparison made after the peer
    // has ended.
    received.assign(got.first, got.second);
    const Bytes answer = Answer(14, 0, WireBytes(top));
    server->Send({answer.data(), answer.data() + answer.size()});
  });
  StatisticsProtocol<Loom::protocol::SyncClient> protocol(
      262, 4000000000u, Net::CreateSyncClientTransport(Net::Net_addr<1>(path_), 10000));
  AVVirusesStatisticsArray reply;
  protocol->GetTopViruses(request, reply);
  // The peer thread writes `received`; joining it first makes reading that buffer below free of a
  // race.
  peer.join();
  EXPECT_EQ(received, Concat(RequestHeader(262, 4000000000u, 14), WireBytes(request)));
  EXPECT_TRUE(reply == top);
}

}  // namespace
}  // namespace Vigil::Statistics
