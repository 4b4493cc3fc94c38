// The supervisor's client against a stand-in supervisor on a real local
// socket: several commands over one connection, each answer read before the
// next request goes out.
#include <thread>

#include <gtest/gtest.h>

#include "Loom/supervisor_client/supervisor_commands_sync.h"
#include "libnet/local_socket.h"
#include "libnet/sync_transport.h"
#include "libnet/testing/peer_socket.h"

namespace Loom {
namespace Supervisor {
namespace {

using SupervisorClientSocketTest = Net::testing::PeerSocketTest;

// Answers every request it reads until Stop, as the supervisor would, and
// records the headers and product ids it saw.
struct StandIn {
  // These three fields are filled on the peer thread without a lock; the test reads them only
  // after peer.join().
  std::vector<protocol::ReqParams> headers;
  std::vector<int> product_ids;
  Settings::ProductData registered;

  void Serve(const CommonFiles::Transport::SyncTransportP& transport) {
    for (;;) {
      const CommonFiles::Transport::ByteRange request = transport->Recv();
      const unsigned char* cursor = request.first;
      // Each read moves the cursor to where the next one starts, so type, header and body must be
      // taken in this order.
      if (protocol::DeserializeEnum<protocol::ReqType::Type>(cursor, request.second) !=
          protocol::ReqType::Command)
        return;
      protocol::ReqParams header;
      protocol::Deserialize(header, cursor, request.second);
      headers.push_back(header);
      const auto body = protocol::create_container(cursor, request.second);

      protocol::CommandResp answer;
      // The client rejects an answer whose id differs from the command it sent, so the id is
      // echoed from the request.
      answer.id = header.id;
      answer.unique_id = header.unique_id;
      auto result = protocol::create_container();
      switch (header.id) {
        case Commands::GetBLAddress: {
          Settings::ProductIdData id;
          protocol::def_deserialize(id, body);
          product_ids.push_back(id.productId);
          // Product 1415 gets an address, another id such as 7 gets ProductNotFound. Both go out
          // with status 0, as a refusal travels in the body.
          protocol::def_serialize(id.productId == 1415
                                      ? Settings::BLAddress(L"/var/run/bl_1415")
                                      : Settings::BLAddress(Settings::CommandError(
                                            Protocol::ErrorType::ProductNotFound)),
                                  result);
          break;
        }
        case Commands::RegisterProduct:
          protocol::def_deserialize(registered, body);
          protocol::def_serialize(Settings::CommandError(), result);
          break;
        case Commands::GetProductList: {
          Settings::ProductListResultData list;
          // The list is built from the last registration, so the test has to send RegisterProduct
          // before GetProductList.
          list.products.push_back(std::make_shared<Settings::ProductIdData>(registered.productId));
          protocol::def_serialize(list, result);
          break;
        }
        // The result stays an empty container, which the client's Stop takes as success.
        case Commands::Stop:
          break;
        default:
          // GetProductState ends up here: the answer has no body and a BadMessage status, which
          // the client throws as protocol::Error. The loop goes on, so the same connection can
          // still carry Stop.
          result.reset();
          answer.status = protocol::Error::BadMessage;
      }
      const protocol::MessageP bytes = protocol::Serialize(answer, result);
      transport->Send({bytes->data(), bytes->data() + bytes->size()});
      // The return comes after the send because the client is still waiting for this answer.
      if (header.id == Commands::Stop) return;
    }
  }
};

TEST_F(SupervisorClientSocketTest, CommandsOverOneConnection) {
  StandIn stand_in;
  // The thread works on stand_in by reference, so it must be joined before that object is
  // destroyed.
  std::thread peer = Peer([&stand_in](Net::LocalSocketP accepted) {
    stand_in.Serve(Net::CreateSyncServerTransport(accepted));
  });

  {
    Supervisor<protocol::SyncClient> supervisor(
        Net::CreateSyncClientTransport(Net::Net_addr<1>(path_), -1));
    Settings::BLAddress address;
    supervisor.Commands().GetBLAddress(Settings::ProductIdData(1415), address);
    EXPECT_TRUE(address.error.IsOk());
    EXPECT_EQ(address.address, L"/var/run/bl_1415");

    // The reply object still holds the first answer, so this also checks that a refusal replaces
    // the old path with an empty one.
    supervisor.Commands().GetBLAddress(Settings::ProductIdData(7), address);
    EXPECT_EQ(address.error.type, Protocol::ErrorType::ProductNotFound);
    EXPECT_TRUE(address.address.empty());

    Settings::ProductData product;
    product.productId = 1415;
    product.path = L"/opt/bl";
    // Starts as Unknown, so Ok can only have come from the answer.
    Settings::CommandError registered(Protocol::ErrorType::Unknown);
    supervisor.Commands().RegisterProduct(product, registered);
    EXPECT_TRUE(registered.IsOk());

    Settings::ProductListResultData list;
    supervisor.Commands().GetProductList(list);
    ASSERT_EQ(list.products.size(), 1u);
    EXPECT_EQ(list.products[0]->productId, 1415);

    Settings::TaskProcessStateData state;
    EXPECT_THROW(supervisor.Commands().GetProductState(Settings::ProductIdData(1415), state),
                 protocol::Error);

    supervisor.Commands().Stop();
  }
  peer.join();

  ASSERT_EQ(stand_in.headers.size(), 6u);
  const protocol::id_t expected[] = {Commands::GetBLAddress,   Commands::GetBLAddress,
                                     Commands::RegisterProduct, Commands::GetProductList,
                                     Commands::GetProductState, Commands::Stop};
  for (std::size_t i = 0; i < stand_in.headers.size(); ++i) {
    EXPECT_EQ(stand_in.headers[i].id, expected[i]);
    EXPECT_EQ(stand_in.headers[i].protocol_id, 0u);
    EXPECT_EQ(stand_in.headers[i].task_id, 0u);
    EXPECT_EQ(stand_in.headers[i].runtime_task_id, 0u);
  }
  // Only the GetBLAddress case records ids, so the 1415 sent with GetProductState does not appear
  // again.
  EXPECT_EQ(stand_in.product_ids, (std::vector<int>{1415, 7}));
  EXPECT_EQ(stand_in.registered.path, L"/opt/bl");
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
