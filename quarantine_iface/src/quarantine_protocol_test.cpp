/*
 * Checks the quarantine client down to the bytes it sends and the replies or errors it hands back.
 * Most tests use an in-memory transport: the exchange is synchronous, so a test queues its answer
 * in `answers` before the call, then compares what landed in `sent` with a header and payload
 * built separately. The command list macro that declares the client also generates the cases for
 * the test of every operation, so a new command needs a Sample for its types and a line in that
 * test's id table. The last test repeats one exchange over a local socket, with a thread playing
 * the task.
 */
#include "quarantine_iface/src/quarantine_protocol.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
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
#include "common_files/exception.h"
#include "fabric/serialization/errors.h"
#include "libnet/sync_transport.h"
#include "libnet/testing/peer_socket.h"

namespace Vigil::Quarantine {
namespace {

namespace fs = fabric::Serialization;
using Loom::protocol::testing::Bytes;
using Loom::protocol::testing::FromHex;
using Loom::protocol::testing::MemoryTransport;
using Loom::protocol::testing::WireBytes;

// Takes task id, runtime task id and command id, in that order, and yields the 44 bytes that
// precede the payload.
constexpr auto RequestHeader = Loom::protocol::testing::ProductCommandHeader;

using Loom::protocol::testing::Concat;
// Takes the command id the answer claims to belong to, a status (0 for an answer whose payload is
// to be read) and the payload bytes.
constexpr auto Answer = Loom::protocol::testing::CommandAnswer;

// Reply values as the quarantine task writes them: the tests need the
// writing half of the reply types, which the client itself never uses.
template <class T>
Bytes ReplyBytes(const T& value) {
  return WireBytes(value);
}

// Every member is set to a value of its own, so a reply that was wrongly overwritten, or not read
// at all, shows up in a comparison.
const CommandError kFailure(static_cast<ErrorType::Type>(5), -17,
                            static_cast<ErrorReason::Type>(12), L"disk full");

class QuarantineProtocolTest : public ::testing::Test {
 protected:
  // Must stay declared before the protocol, whose initializer uses it. Both hold the same object,
  // so a test sees what the client sent.
  std::shared_ptr<MemoryTransport> transport = std::make_shared<MemoryTransport>();
  // Ids 7 and 12 differ so that swapping them in the header would be noticed.
  QuarantineProtocol<Loom::protocol::SyncClient> protocol{7, 12, transport};
};

TEST_F(QuarantineProtocolTest, RemoveSendsTheExactRequest) {
  transport->answers.push_back(Answer(4, 0, ReplyBytes(CommandError())));
  // Starts as a failure, so that equality with a default CommandError afterwards proves the answer
  // was really read into it.
  CommandError reply(kFailure);
  protocol->Remove(QuarantineID(42), reply);
  ASSERT_EQ(transport->sent.size(), 1u);
  // count 2 | tag 1, signed 64-bit 42 | 0xFF00, array of two u16: 1.1
  const Bytes payload = FromHex(
      "0000000000000002 00000001 00000007 000000000000002A "
      "0000FF00 0000000D 0000000000000002 00000004 0001 00000004 0001");
  // 8 bytes of count, 16 for the id entry (tag 4, type 4, value 8) and 28 for the version entry
  // (tag 4, type 4, count 8, two elements of 6) make 52.
  EXPECT_EQ(payload.size(), 52u);
  EXPECT_EQ(transport->sent[0], Concat(RequestHeader(7, 12, 4), payload));
  EXPECT_EQ(reply, CommandError());
}

// One value unlike the default for every type the commands carry.
QuarantineObject SampleRecord() {
  QuarantineObject record;
  record.ID = 9;
  record.Filename = L"/home/u/eicar.com";
  // This field is the one whose tag is named by digits in the record, so the sample covers both
  // ways of naming.
  record.OrigThreatNames = "EICAR";
  return record;
}
// Declared without a general definition: a command type that lacks a specialization below breaks
// the build instead of being tested with a default value.
template <class T>
T Sample();
template <>
Object Sample() {
  return Object("/etc/x", Vigil::Events::Quarantine::ObjectType::UserAdded, {}, {}, {},
                "manually added", false);
}
template <>
QuarantineID Sample() { return QuarantineID(9); }
// The limit is the largest 32-bit value, which a signed conversion on the way would turn into -1.
template <>
SQLFilter Sample() { return SQLFilter(L"Type = 3", 0xFFFFFFFFu, 20); }
template <>
StatFilter Sample() { return StatFilter(L"(Size > i'5')"); }
template <>
RestoreInfo Sample() { return RestoreInfo(5, L"/tmp/back"); }
template <>
ExportInfo Sample() { return ExportInfo(L"/tmp/out", Sample<SQLFilter>()); }
template <>
ImportInfo Sample() { return ImportInfo(L"/media/q"); }
template <>
CommandError Sample() { return kFailure; }
template <>
QuarantineIDResult Sample() { return QuarantineIDResult(77); }
template <>
QuarantineObjectResult Sample() { return QuarantineObjectResult(SampleRecord()); }
template <>
QuarantineObjectsArrayResult Sample() {
  // Carries an outcome and an object together, so losing either field makes the comparison fail.
  QuarantineObjectsArrayResult listed(kFailure);
  listed.Objects.push_back(std::make_shared<QuarantineObject>(SampleRecord()));
  return listed;
}
template <>
StatResult Sample() { return StatResult(3, 1ULL << 40, 1700000000); }
template <>
MassRemoveResult Sample() { return MassRemoveResult(4); }

// Every operation of the declaration: the id the task expects (written out
// here, apart from the declaration), the request's bytes, and the reply read
// back whole.
TEST_F(QuarantineProtocolTest, EveryOperationSendsItsCommandAndRequest) {
  const std::map<std::string, unsigned long long> expected_ids = {
      {"Add", 1},     {"GetOne", 2}, {"Get", 3},     {"Remove", 4},     {"GetStat", 6},
      {"Restore", 7}, {"Export", 9}, {"Import", 10}, {"MassRemove", 11},
  };
  // The std::function gives calls with different request and reply types one signature, so that
  // all commands fit in one array.
  struct Case {
    const char* name;
    unsigned long long declared_id;
    Bytes request;
    Bytes reply;
    std::function<bool(const QuarantineProtocolCommandsSync&)> call;
  };
// For Remove this yields the name "Remove", id 4, the bytes of a sample QuarantineID and
// CommandError, and a lambda calling c.Remove that tells whether the reply equals the sample.
#define QUARANTINE_CASE_(Name, Id, Request, Reply)                                   \
  {#Name, Id, WireBytes(Sample<Request>()), ReplyBytes(Sample<Reply>()),             \
   [](const QuarantineProtocolCommandsSync& c) {                                     \
     Reply r;                                                                        \
     c.Name(Sample<Request>(), r);                                                   \
     return r == Sample<Reply>();                                                    \
   }},
  const Case cases[] = {VIGIL_QUARANTINE_COMMANDS(QUARANTINE_CASE_)};
#undef QUARANTINE_CASE_
  // Equal sizes, together with at() throwing on an unknown name below, mean that a command missing
  // from either list fails the test.
  ASSERT_EQ(std::size(cases), expected_ids.size());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const unsigned long long cmd = expected_ids.at(k.name);
    EXPECT_EQ(k.declared_id, cmd);
    // The transport is shared by all rounds; clearing it makes entry 0 the request of this round.
    transport->sent.clear();
    transport->answers.push_back(Answer(cmd, 0, k.reply));
    EXPECT_TRUE(k.call(protocol.GetCommands()));
    ASSERT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(transport->sent[0], Concat(RequestHeader(7, 12, cmd), k.request));
  }
}

TEST_F(QuarantineProtocolTest, FailedAnswersLeaveTheReplyUntouched) {
  struct Case {
    const char* name;
    Bytes answer;
    Loom::protocol::Error::type_t code;
    const char* text;
  };
  // A non-zero status becomes the error code as it is, with no text. The first two rows carry a
  // well-formed StatResult, so the status or the foreign id alone causes the refusal: GetStat
  // expects 6, the answer says 4. The last two have the right id but a payload too short to hold
  // even the 8-byte entry count.
  const Case cases[] = {
      {"status 3", Answer(6, 3, ReplyBytes(StatResult(1, 2, 3))),
       static_cast<Loom::protocol::Error::type_t>(3), ""},
      {"answer for another command", Answer(4, 0, ReplyBytes(StatResult(1, 2, 3))),
       Loom::protocol::Error::IdMismatch, "Received cmd id don`t match to expected cmd id"},
      {"payload that is no container", Answer(6, 0, FromHex("0102")),
       Loom::protocol::Error::BadMessage, "Internal data deserialize error"},
      {"no payload", Answer(6, 0, {}), Loom::protocol::Error::BadMessage,
       "Internal data deserialize error"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    transport->answers.push_back(k.answer);
    // Preset to a failure, so that even a partial write by the failed call would be seen below.
    StatResult reply(kFailure);
    try {
      protocol->GetStat(StatFilter(L"x"), reply);
      ADD_FAILURE() << "no error";
    } catch (const Loom::protocol::Error& e) {
      EXPECT_EQ(e.Code(), k.code);
      EXPECT_EQ(e.Descr(), k.text);
    }
    EXPECT_EQ(reply, StatResult(kFailure));
  }
}

TEST_F(QuarantineProtocolTest, UnreadableRepliesFail) {
  // A reply of another major version, and an outcome number out of range.
  auto newer = Loom::protocol::create_container();
  Loom::protocol::def_serialize(kFailure, newer);
  // Overrides the 1.1 just written, so this has to follow the serialization; the fields themselves
  // stay valid.
  newer->Set(fs::kVersionTag, fs::version_t(2, 0));
  Bytes newer_bytes;
  ASSERT_TRUE(newer->GetBinary(newer_bytes, false));
  transport->answers.push_back(Answer(10, 0, newer_bytes));
  CommandError reply;
  EXPECT_THROW(protocol->Import(ImportInfo(L"/q"), reply), fs::IncompatibleVersionError);
  // The version is refused before any field reaches the reply.
  EXPECT_EQ(reply, CommandError());

  auto out_of_range = Loom::protocol::create_container();
  Loom::protocol::def_serialize(kFailure, out_of_range);
  // Tag 1 is the outcome type, whose accepted numbers end at 11, so 12 is the first one refused.
  out_of_range->Set(fs::Tag(1, L"1"), 12);
  Bytes range_bytes;
  ASSERT_TRUE(out_of_range->GetBinary(range_bytes, false));
  transport->answers.push_back(Answer(10, 0, range_bytes));
  EXPECT_THROW(protocol->Import(ImportInfo(L"/q"), reply), CommonFiles::Util::ItemToStringEnumError);
}

TEST(QuarantineProtocolIdsTest, IdsBeyond32BitsAreRefused) {
  constexpr unsigned long long kMax32 = std::numeric_limits<std::uint32_t>::max();
  struct Case {
    unsigned long long task;
    unsigned long long runtime;
    const char* error;  // nullptr: accepted
  };
  // The largest 32-bit value is still accepted. 4294967308 cut to 32 bits would be 12, a plausible
  // id, so the constructor has to refuse it rather than shorten it.
  const Case cases[] = {
      {kMax32, kMax32, nullptr},
      {kMax32 + 1, 3, "The task id 4294967296 does not fit in 32 bits."},
      {3, (1ULL << 32) + 12, "The runtime task id 4294967308 does not fit in 32 bits."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.task);
    auto transport = std::make_shared<MemoryTransport>();
    if (k.error) {
      try {
        QuarantineProtocol<Loom::protocol::SyncClient> protocol(k.task, k.runtime, transport);
        ADD_FAILURE() << "accepted";
      } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), k.error);
      }
      continue;
    }
    QuarantineProtocol<Loom::protocol::SyncClient> protocol(k.task, k.runtime, transport);
    transport->answers.push_back(Answer(4, 0, ReplyBytes(CommandError())));
    CommandError reply;
    protocol->Remove(QuarantineID(1), reply);
    ASSERT_EQ(transport->sent.size(), 1u);
    // Compares the 44 header bytes only; the payload behind them does not depend on the ids.
    EXPECT_EQ(Bytes(transport->sent[0].begin(), transport->sent[0].begin() + 44),
              RequestHeader(k.task, k.runtime, 4));
  }
}

using QuarantineProtocolSocketTest = Net::testing::PeerSocketTest;

TEST_F(QuarantineProtocolSocketTest, GetTravelsOverALocalSocket) {
  QuarantineObject record;
  record.ID = 3;
  record.Filename = L"/srv/a.exe";
  record.Size = 1ULL << 33;
  QuarantineObjectsArrayResult listed;
  listed.Objects.push_back(std::make_shared<QuarantineObject>(record));
  const SQLFilter filter(L"", 10, 0);
  Bytes received;
  // The peer needs its own thread because Get blocks until the answer arrives.
  std::thread peer = Peer([&](Net::LocalSocketP socket) {
    auto server = Net::CreateSyncServerTransport(socket);
    auto request = server->Recv();
    received.assign(request.first, request.second);
    const Bytes answer = Answer(3, 0, ReplyBytes(listed));
    server->Send({answer.data(), answer.data() + answer.size()});
  });
  // 258 is 0x0102 and fills two different bytes, so a wrong byte order would change the header.
  QuarantineProtocol<Loom::protocol::SyncClient> protocol(
      258, 31, Net::CreateSyncClientTransport(Net::Net_addr<1>(path_), 10000));
  QuarantineObjectsArrayResult reply;
  protocol->Get(filter, reply);
  // `received` is written by the peer thread without a lock; joining first is what makes reading
  // it below well defined.
  peer.join();
  EXPECT_EQ(received, Concat(RequestHeader(258, 31, 3), WireBytes(filter)));
  EXPECT_EQ(reply, listed);
}

}  // namespace
}  // namespace Vigil::Quarantine
