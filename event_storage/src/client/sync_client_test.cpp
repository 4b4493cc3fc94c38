/*
 * Drives the synchronous client over an in-memory transport and compares raw bytes, so both
 * directions of the wire form are checked without a service. The small builders compose replies by
 * hand instead of using the product's serializer, which keeps an error in that serializer from
 * cancelling itself out. A test queues its answers first, then makes the calls, which take the
 * answers in queue order; the transport keeps what was sent for later comparison. The last test
 * leaves the transport aside and checks how extract replies compare and copy.
 */
#include "event_storage/src/client/sync_client.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/error.h"
#include "Loom/protocol/testing/command_bytes.h"
#include "Loom/protocol/testing/memory_transport.h"
#include "fabric/serialization/errors.h"

namespace Vigil {
namespace EventStorage {
namespace {

using Loom::protocol::testing::Bytes;
using Loom::protocol::testing::Concat;
using Loom::protocol::testing::FromHex;
using Loom::protocol::testing::MemoryTransport;
constexpr auto RequestHeader = Loom::protocol::testing::ProductCommandHeader;
// The second argument is the status of the exchange: Reply passes 0, and a nonzero one makes the
// call raise a protocol error before any payload matters.
constexpr auto Answer = Loom::protocol::testing::CommandAnswer;

// Binary container entries, written out by hand (big-endian).
Bytes BigEndian(unsigned long long value, int width) {
  Bytes out;
  // Shifts run from the highest kept byte down: BigEndian(258, 2) shifts by 8, then by 0, and
  // gives 01 02. Bits above the width are dropped.
  for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
  return out;
}
// Tag and type code take 4 bytes each, so an entry is 8 bytes longer than its value.
Bytes Entry(unsigned tag, unsigned type, const Bytes& value) {
  return Concat(Concat(BigEndian(tag, 4), BigEndian(type, 4)), value);
}
// The cast keeps the two's complement pattern, so -2 is written as FF FF FF FE.
Bytes I32(unsigned tag, int v) { return Entry(tag, 5, BigEndian(static_cast<unsigned>(v), 4)); }
Bytes U32(unsigned tag, unsigned v) { return Entry(tag, 6, BigEndian(v, 4)); }
Bytes U64(unsigned tag, unsigned long long v) { return Entry(tag, 8, BigEndian(v, 8)); }
Bytes Blob(unsigned tag, const Bytes& b) { return Entry(tag, 12, Concat(BigEndian(b.size(), 8), b)); }
// A list of two 16-bit numbers, each behind its own 4-byte type code: 4 + 4 + 8 + 2 * 6 = 28
// bytes. Its tag is higher than the others used here, so it has to come last in a container.
Bytes Version(unsigned major, unsigned minor) {
  return Entry(0xFF00, 13, Concat(BigEndian(2, 8), Concat(Concat(BigEndian(4, 4), BigEndian(major, 2)),
                                                         Concat(BigEndian(4, 4), BigEndian(minor, 2)))));
}
// A container of entries given in ascending tag order.
Bytes Container(const std::vector<Bytes>& entries) {
  // The count comes first in 8 bytes; an empty list therefore gives eight zero bytes, the request
  // form of the commands without parameters.
  Bytes out = BigEndian(entries.size(), 8);
  for (const Bytes& e : entries) out = Concat(out, e);
  return out;
}
// Each element carries the type code 14 but no tag, since its place in the list identifies it.
Bytes Events(unsigned tag, const std::vector<Bytes>& containers) {
  Bytes value = BigEndian(containers.size(), 8);
  for (const Bytes& c : containers) value = Concat(Concat(value, BigEndian(14, 4)), c);
  return Entry(tag, 13, value);
}
// One stored event as it travels inside an extract reply. The major version can be changed to make
// a single element unreadable while the reply around it stays valid.
Bytes Raw(int type, int id, const Bytes& record, unsigned major = 1) {
  return Container({I32(1, type), I32(2, id), Blob(3, record), Version(major, 1)});
}

// Copies what it is handed, so the rows can still be compared after the call has returned or
// thrown.
struct Rows : IObjectNotifier {
  void Receive(ID_t type, ID_t id, const BinaryBuffer_t& record) override {
    got.push_back({type, id, record});
  }
  struct Row {
    int type, id;
    Bytes record;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> got;
};

class EventStorageClientTest : public ::testing::Test {
 protected:
  // Queues a successful answer; it must be called before the client call that is to read it.
  void Reply(unsigned command, const Bytes& payload) {
    transport->answers.push_back(Answer(command, 0, payload));
  }
  std::shared_ptr<MemoryTransport> transport = std::make_shared<MemoryTransport>();
  // Declared after the transport because members are initialized in order and the client is built
  // from it.
  Client::SyncClient client{7, 9, transport};
};

TEST_F(EventStorageClientTest, EveryCommandSendsItsNumberAndExactRequest) {
  Reply(1, Container({I32(1, 0), U32(2, 12), Version(1, 1)}));
  Reply(2, Container({I32(1, 0), Events(2, {}), U32(3, 0), Version(1, 1)}));
  Reply(3, Container({I32(1, 0), U32(2, 4), Version(1, 1)}));
  Reply(4, Container({U32(1, 1), Version(1, 1)}));
  Reply(5, Container({U64(1, 1300000000), Version(1, 1)}));
  // The value needs 33 bits, so a date cut to 32 bits on the way would come back as 1.
  Reply(6, Container({U64(1, 0x1'0000'0001ull), Version(1, 1)}));

  Rows rows;
  EXPECT_EQ(client.Count(L""), 12u);
  EXPECT_EQ(client.Extract(L"ab", 5, 5000, rows), 0u);
  EXPECT_EQ(client.Remove(L"x"), 4u);
  client.Rotate();
  EXPECT_EQ(client.GetBeginDate(), 1300000000u);
  EXPECT_EQ(client.GetEndDate(), 0x1'0000'0001ull);

  const Bytes version = Version(1, 1);
  // A wide string: its length in 8 bytes, then 4 bytes per character.
  auto text = [](unsigned tag, const std::wstring& s) {
    Bytes v = BigEndian(s.size(), 8);
    for (wchar_t c : s) v = Concat(v, BigEndian(static_cast<unsigned>(c), 4));
    return Entry(tag, 10, v);
  };
  const std::vector<Bytes> expected = {
      Concat(RequestHeader(7, 9, 1), Container({text(1, L""), version})),
      Concat(RequestHeader(7, 9, 2), Container({text(1, L"ab"), U32(2, 5), U32(3, 5000), version})),
      Concat(RequestHeader(7, 9, 3), Container({text(1, L"x"), version})),
      Concat(RequestHeader(7, 9, 4), FromHex("0000000000000000")),
      Concat(RequestHeader(7, 9, 5), FromHex("0000000000000000")),
      Concat(RequestHeader(7, 9, 6), FromHex("0000000000000000")),
  };
  // Stops the test on a wrong number of requests, as the loop below would otherwise index past the
  // end of the sent list.
  ASSERT_EQ(transport->sent.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(transport->sent[i], expected[i]) << i;
  // The sizes the wire form promises: 52 and 76 bytes plus 4 per character.
  EXPECT_EQ(transport->sent[0].size() - RequestHeader(7, 9, 1).size(), 52u);
  // The fixed part is 8 for the entry count, 16 for an empty text, 12 for each of the two numbers
  // and 28 for the version, 76 in all; the two characters add 8. Without the two numbers it is the
  // 52 of Count.
  EXPECT_EQ(transport->sent[1].size() - RequestHeader(7, 9, 2).size(), 76u + 8u);
}

// Three replies are queued at once and used up by the three Extract calls below in the same order.
TEST_F(EventStorageClientTest, ExtractDeliversRowsBeforeTheErrorAndReturnsTheCountedNumber) {
  const Bytes a = {1, 2, 3}, b = {};
  // error 3 after two rows
  Reply(2, Container({I32(1, 3), Events(2, {Raw(3, 10, a), Raw(7270, 11, b)}), U32(3, 2), Version(1, 1)}));
  // field 3 says 7 while the list holds 2
  Reply(2, Container({I32(1, 0), Events(2, {Raw(3, 10, a), Raw(4, 12, a)}), U32(3, 7), Version(1, 1)}));
  // the second raw event has major version 2: nothing is delivered
  Reply(2, Container({I32(1, 0), Events(2, {Raw(3, 10, a), Raw(4, 12, a, 2)}), U32(3, 2), Version(1, 1)}));

  Rows rows;
  // Caught by hand because the code inside the exception is checked, not just its type.
  try {
    client.Extract(L"", 0, 10, rows);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Code(), 3);
  }
  EXPECT_EQ(rows.got, (std::vector<Rows::Row>{{3, 10, a}, {7270, 11, b}}));

  rows.got.clear();
  EXPECT_EQ(client.Extract(L"", 0, 10, rows), 7u);
  EXPECT_EQ(rows.got.size(), 2u);

  rows.got.clear();
  // The first event is well formed, yet it is not delivered either: the whole reply is read before
  // the notifier is called.
  EXPECT_THROW(client.Extract(L"", 0, 10, rows), fabric::Serialization::IncompatibleVersionError);
  EXPECT_TRUE(rows.got.empty());
}

// What a call must do with a reply: return a number, raise the service's own error, or fail on a
// field or on the version.
enum ReplyOutcome { kValue, kError, kAccess, kIncompatible };

// The major version must be 1, and the minor one decides which fields are read: with minor 0 even
// an error of 5 goes unnoticed and the count is 0, while minor 9 is read like minor 1 and its
// unknown tag is skipped.
TEST_F(EventStorageClientTest, RepliesAreReadByTheirVersion) {
  const struct {
    const char* what;
    unsigned command;
    Bytes reply;
    ReplyOutcome outcome;
    unsigned long long value;
  } cases[] = {
      {"count of minor 0 reads nothing", 1, Container({I32(1, 5), U32(2, 12), Version(1, 0)}), kValue, 0},
      {"count with error", 1, Container({I32(1, -2), U32(2, 12), Version(1, 1)}), kError, 0},
      {"remove with error", 3, Container({I32(1, 1), U32(2, 12), Version(1, 1)}), kError, 0},
      {"count of major 2", 1, Container({I32(1, 0), U32(2, 12), Version(2, 1)}), kIncompatible, 0},
      {"count of major 0", 1, Container({I32(1, 0), U32(2, 12), Version(0, 1)}), kIncompatible, 0},
      {"count without version", 1, Container({I32(1, 0), U32(2, 12)}), kAccess, 0},
      {"count of minor 9 with an extra tag", 1,
       Container({I32(1, 0), U32(2, 12), U32(4, 99), Version(1, 9)}), kValue, 12},
      {"count mistyped", 1, Container({I32(1, 0), I32(2, 12), Version(1, 1)}), kAccess, 0},
      {"date without field, minor 1", 5, Container({Version(1, 1)}), kAccess, 0},
      {"date without field, minor 0", 5, Container({Version(1, 0)}), kValue, 0},
      {"rotate with any value", 4, Container({U32(1, 77), Version(1, 1)}), kValue, 0},
  };
  for (const auto& c : cases) {
    Reply(c.command, c.reply);
    // Gives the four commands one signature for the table; Rotate returns nothing, so 0 stands in
    // for its value.
    auto call = [&]() -> unsigned long long {
      switch (c.command) {
        case 1: return client.Count(L"");
        case 3: return client.Remove(L"");
        case 4: client.Rotate(); return 0;
        default: return client.GetBeginDate();
      }
    };
    switch (c.outcome) {
      case kValue: EXPECT_EQ(call(), c.value) << c.what; break;
      case kError: EXPECT_THROW(call(), Exception) << c.what; break;
      case kAccess:
        EXPECT_THROW(call(), fabric::Serialization::ContainerElementAccessError) << c.what;
        break;
      case kIncompatible:
        EXPECT_THROW(call(), fabric::Serialization::IncompatibleVersionError) << c.what;
        break;
    }
  }
}

TEST_F(EventStorageClientTest, AFailedStatusAndTooLargeIdsAreRefused) {
  // The payload is empty, so only the status 5 can cause the error.
  transport->answers.push_back(Answer(1, 5, {}));
  EXPECT_THROW(client.Count(L""), Loom::protocol::Error);
  // 2^32 is the smallest id refused; cut to 32 bits it would become 0. The check is made at
  // construction, before anything is sent.
  EXPECT_THROW(Client::SyncClient(0x1'0000'0000ull, 1, transport), std::out_of_range);
}

// The events are held by pointer, and each call of the lambda makes a new object, so equality here
// can only come from comparing the pointed-to values.
TEST(EventStorageMessagesTest, EventListsCompareByValueInOrder) {
  auto event = [](int type) { return std::make_shared<RawEvent>(type, 1, Bytes{1}); };
  ExtractRes a(ErrorType::Success, {}, 2), b(ErrorType::Success, {}, 2);
  a.events = {event(3), event(4)};
  b.events = {event(4), event(3)};
  EXPECT_FALSE(a == b);
  b.events = {event(3), event(4)};
  EXPECT_TRUE(a == b);
  ExtractRes copy(a);
  copy.events[0]->type = 9;  // a deep copy
  EXPECT_EQ(a.events[0]->type, 3);
}

}  // namespace
}  // namespace EventStorage
}  // namespace Vigil
