// Blocking clients against the asynchronous server over real local sockets,
// with the poll loop on its own thread.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/sync_client.h"
#include "Loom/protocol/testing/echo_service.h"
#include "libnet/sync_transport.h"
#include "common_files/testing/temp_folder.h"

namespace Loom {
namespace protocol {
namespace {

unsigned long long IdIn(const fabric::Serialization::ConstContainerPtr& result) {
  unsigned long long value = 0;
  result->Get(fabric::Serialization::Tag(1, L"1"), value);
  return value;
}

TEST(AsyncServerSocketTest, ConcurrentClientsGetTheirAnswersFromAnyThread) {
  CommonFiles::testing::TempFolder folder;
  const std::string path = folder / "service";
  testing::EchoService service(path);

  constexpr int kClients = 8;
  constexpr int kRequests = 40;
  std::atomic<int> wrong{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      SyncClient client(Net::CreateSyncClientTransport(Net::Net_addr<1>(path), -1));
      for (int i = 0; i < kRequests; ++i) {
        // Odd ids are answered on the loop thread, even ones by a worker.
        const id_t id = static_cast<id_t>(c) * 1000 + i;
        if (IdIn(client.SendIPCCommand(id, nullptr)) != id) ++wrong;
        client.SendIPCEvent(id, nullptr);
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(wrong, 0);
}

TEST(AsyncServerSocketTest, StatusAnswersReachTheClientAsErrors) {
  CommonFiles::testing::TempFolder folder;
  const std::string path = folder / "service";
  testing::EchoService service(path);
  SyncClient client(Net::CreateSyncClientTransport(Net::Net_addr<1>(path), -1));
  try {
    client.SendCommand(1415, 3, 0, 0, nullptr);  // the service refuses commands with 7
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), Error::BadMessage);
  }
  client.SendEvent(1415, 4, 0, 0, nullptr);
  EXPECT_EQ(IdIn(client.SendIPCCommand(5, nullptr)), 5u);
}

TEST(AsyncServerSocketTest, BigAnswersArriveWholeOneAfterAnother) {
  CommonFiles::testing::TempFolder folder;
  const std::string path = folder / "service";
  // Far more than the socket takes at once: most of each answer waits in
  // the server's queue, where it stays the handler's own bytes.
  constexpr std::size_t kBlob = 3 * 1024 * 1024 + 5;
  testing::EchoService service(path, kBlob);
  SyncClient client(Net::CreateSyncClientTransport(Net::Net_addr<1>(path), -1));
  std::vector<fabric::Serialization::ConstContainerPtr> kept;
  for (id_t id = 1; id <= 4; ++id) {  // from the loop thread and from a worker
    auto result = client.SendIPCCommand(id, nullptr);
    ASSERT_TRUE(result);
    EXPECT_EQ(IdIn(result), id);
    kept.push_back(result);
  }
  // Answers kept while later ones arrived read as they came.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    std::vector<unsigned char> blob;
    kept[i]->Get(fabric::Serialization::Tag(2, L"2"), blob);
    EXPECT_EQ(blob, std::vector<unsigned char>(kBlob, 0x5A));
    EXPECT_EQ(IdIn(kept[i]), i + 1);
  }
}

}  // namespace
}  // namespace protocol
}  // namespace Loom
