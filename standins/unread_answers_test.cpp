// The stand-in product's sockets against a peer that pipelines small
// requests and never reads the answers: what the product holds stays near
// the bound of unread answers of one connection, and another client is
// answered meanwhile.
#include <string>

#include <gtest/gtest.h>

#include "Loom/protocol/testing/command_bytes.h"
#include "Loom/supervisor_protocol/testing/framed_requests.h"
#include "common_files/testing/temp_folder.h"
#include "libnet/limits.h"
#include "libnet/testing/unread_flood.h"
#include "standins/standin_server.h"
#include "standins/supervisor_standin.h"

namespace Standins {
namespace {

// A framed command request without a payload: GetProductList of the
// supervisor's protocol, or a command of the product's that no service
// takes; each is answered.
std::string SmallRequest(bool product) {
  return product ? Loom::Supervisor::testing::FramedPacket(
                       Loom::protocol::testing::ProductCommandHeader(0, 0, 0x7777))
                 : Loom::Supervisor::testing::FramedProductListRequest();
}

// The unread answers of one connection, one read's worth of its requests,
// and room for what the allocator keeps beside them.
constexpr std::size_t kHeldBound = Net::kServerUnsentLimit + Net::kAsyncReadChunk + 4 * 1024 * 1024;

struct Socket {
  const char* name;
  bool product;  // the product's own socket, else the supervisor stand-in's
};

class UnreadAnswersTest : public ::testing::TestWithParam<Socket> {};

TEST_P(UnreadAnswersTest, APeerThatNeverReadsIsHeldAtTheBound) {
  CommonFiles::testing::TempFolder folder;
  const std::string path = folder / "socket";
  std::unique_ptr<StandinServer> product;
  std::unique_ptr<SupervisorStandin> supervisor;
  if (GetParam().product)
    product = std::make_unique<StandinServer>(path, std::vector<std::shared_ptr<IService>>{});
  else
    supervisor = std::make_unique<SupervisorStandin>(path, folder / "bl");
  const std::string request = SmallRequest(GetParam().product);
  // Served before the flood too: what the first connection sets up for
  // good is not counted as held for the flood.
  Net::testing::RoundTrip(path, request);

  const Net::testing::FloodOutcome flood = Net::testing::FloodUnread(
      path, request, 100000, [&] { EXPECT_GT(Net::testing::RoundTrip(path, request).size(), 4u); });
  EXPECT_TRUE(flood.stalled) << "all " << flood.sent << " requests were read, none answer read";
  EXPECT_LE(flood.most_held, kHeldBound) << "after " << flood.sent << " requests";
}

INSTANTIATE_TEST_SUITE_P(Sockets, UnreadAnswersTest,
                         ::testing::Values(Socket{"Product", true}, Socket{"Supervisor", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Standins
