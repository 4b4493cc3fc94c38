// The subscription client's requests byte for byte, over a transport that
// records what is sent and hands out scripted answers.
#include "event_manager_iface/subscribe_client.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/payload.h"
#include "Loom/protocol/testing/memory_transport.h"

namespace EventManagerIface {
namespace {

using Loom::protocol::testing::MemoryTransport;
using Client = SyncSubscribeClientNotPersistant<Events::subscribe_protocol<Loom::protocol::SyncClient>>;

std::uint64_t Field(const std::vector<unsigned char>& bytes, std::size_t at) {
  std::uint64_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// A command answer (type 4) with status 0 and `body` as its payload.
template <class Body>
std::vector<unsigned char> AnswerBytes(std::uint64_t command, const Body& body) {
  std::vector<unsigned char> bytes = {4, 0, 0, 0};
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned char>(command >> (8 * i)));
  bytes.resize(bytes.size() + 12, 0);
  auto container = Loom::protocol::create_container();
  Loom::protocol::def_serialize(body, container);
  std::vector<unsigned char> payload;
  container->GetBinary(payload, false);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

TEST(SubscribeClientWireTest, RequestsCarryTheProtocolCommandAndTaskOfTheEventManager) {
  auto transport = std::make_shared<MemoryTransport>();
  Settings::SubscriptionIdAndError added;
  added.id = "s1";
  transport->answers.push_back(AnswerBytes(1, added));
  transport->answers.push_back(AnswerBytes(2, Settings::Error()));

  Client client(transport, "/run/listener", 0x1234567800000009ull);
  EXPECT_TRUE(transport->sent.empty());  // constructing sends nothing
  EXPECT_EQ(client.AddSubscription<int>({4}, {2049}).id, "s1");
  client.DelSubscription(Settings::SubscriptionId("s1"));

  ASSERT_EQ(transport->sent.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& request = transport->sent[i];
    ASSERT_GE(request.size(), 44u);
    EXPECT_EQ(request[0], 0);              // a command
    EXPECT_EQ(Field(request, 4), 1415u);   // protocol
    EXPECT_EQ(Field(request, 12), 9u);     // the task id's low 32 bits
    EXPECT_EQ(Field(request, 20), 0u);     // runtime task id
    EXPECT_EQ(Field(request, 28), i + 1);  // add, then delete
  }
  // The add request's body reads back as what was asked, version 1.1.
  const auto& add = transport->sent[0];
  auto body = Loom::protocol::create_container(add.data() + 44, add.data() + add.size());
  Settings::SubscriptionInfo info;
  Loom::protocol::def_deserialize(info, body);
  EXPECT_EQ(info.filter.task_ids, std::vector<long long>{4});
  EXPECT_EQ(info.filter.event_types, std::vector<int>{2049});
  EXPECT_EQ(info.address, "/run/listener");
  EXPECT_FALSE(info.persistent);
}

}  // namespace
}  // namespace EventManagerIface
