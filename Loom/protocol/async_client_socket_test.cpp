// The asynchronous client on a real local socket, with its own poll loop on a
// thread, against a service that answers some requests at once and others
// later from a worker thread, so that answers come back out of order.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/async_client.h"
#include "Loom/protocol/testing/echo_service.h"
#include "libnet/async_transport.h"
#include "libnet/poll_loop.h"
#include "libnet/testing/loop_helpers.h"
#include "common_files/testing/temp_folder.h"

namespace Loom {
namespace protocol {
namespace {

using fabric::Serialization::ConstContainerPtr;

TEST(AsyncClientSocketTest, RequestsFromTwoThreadsCompleteWithTheirOwnAnswers) {
  CommonFiles::testing::TempFolder folder;
  const std::string path = folder / "service";
  testing::EchoService service(path);

  auto manager = std::make_shared<Net::Manager>();
  auto transport = Net::CreateAsyncClientTransport(Net::Net_addr<1>(path), manager, -1);
  auto client = std::make_shared<AsyncClient>(transport);
  auto loop = std::make_unique<Net::testing::LoopThread>(manager);

  Net::testing::Waiter waiter;
  std::map<id_t, std::string> outcomes;  // by command id, under waiter.mutex()
  auto record = [&](id_t id, const std::string& outcome) {
    {
      std::lock_guard<std::mutex> lock(waiter.mutex());
      outcomes[id] = outcome;
    }
    waiter.Notify();
  };
  const id_t kPerThread = 100;
  auto send = [&](id_t first) {
    for (id_t id = first; id < first + kPerThread; ++id)
      client->SendIPCCommand(
          id, create_container(),
          [&record, id](const ConstContainerPtr& result) {
            unsigned long long echoed = 0;
            if (result) result->Get(fabric::Serialization::Tag(1, L"1"), echoed);
            record(id, "result " + std::to_string(echoed));
          },
          [&record, id](const Error& e) { record(id, "error " + std::to_string(e.Code())); });
  };
  std::thread one(send, 1);
  std::thread two(send, 1 + kPerThread);
  one.join();
  two.join();
  // The service refuses plain commands with status 7.
  client->SendCommand(1415, 1000, 0, 0, nullptr, nullptr,
                      [&record](const Error& e) { record(1000, "error " + std::to_string(e.Code())); });

  waiter.Wait([&] { return outcomes.size() == 2 * kPerThread + 1; }, "every request's outcome");
  manager->Stop();
  loop->Join();

  for (id_t id = 1; id <= 2 * kPerThread; ++id) EXPECT_EQ(outcomes[id], "result " + std::to_string(id));
  EXPECT_EQ(outcomes[1000], "error 7");
}

}  // namespace
}  // namespace protocol
}  // namespace Loom
