// The stand-in's serving loop as a service's connections see it: a closed
// connection is dropped with all it held, a header above the packet limit
// closes the connection, and what is dropped is counted, not timed.
#include "standins/local_serving_loop.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/testing/bounded_wait.h"
#include "common_files/testing/temp_folder.h"
#include "common_files/transport/limits.h"
#include "common_files/transport/packet_framing.h"
#include "libnet/local_socket.h"
#include "standins/standin_server.h"

namespace Standins {
namespace {

// A client connection to `path`; the test reads and writes its descriptor.
std::shared_ptr<Net::LocalSocket> Connect(const std::string& path) {
  auto client = std::make_shared<Net::LocalSocket>(nullptr, -1, -1, -1, true);
  EXPECT_EQ(client->Connect(Net::Net_addr<1>(path)), 0) << client->LastErrStr();
  return client;
}

bool WriteAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A framed packet of `payload`.
std::string Packet(const std::string& payload) {
  unsigned char field[CommonFiles::Transport::kPacketLengthFieldSize];
  CommonFiles::Transport::PutPacketLength(static_cast<std::uint32_t>(payload.size()), field);
  return std::string(reinterpret_cast<char*>(field), sizeof field) + payload;
}

// True once the service has closed its end: everything it sent is read and
// the read finds the end of data (within the tests' wait limit).
bool ClosedByService(int fd) {
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(CommonFiles::testing::kTestWaitLimit.count())) <= 0)
      return false;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return true;
  }
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir)) ++count;
    ::closedir(dir);
  }
  return count;
}

class ServingLoopTest : public ::testing::Test {
 protected:
  void WaitForConnections(std::size_t n) {
    CommonFiles::testing::PollUntil([&] { return server.Connections() == n; },
                                    std::to_string(n) + " open connections");
  }

  CommonFiles::testing::TempFolder folder;
  const std::string path = folder / "bl";
  StandinServer server{path, {}};
};

// Each client sends a request (answered: no service takes it) and closes:
// the service keeps neither the connection nor its descriptor.
TEST_F(ServingLoopTest, ClosedConnectionsAreDropped) {
  // Counted once the loop has served a first connection: what it opens while
  // it starts (and closes again) is not a connection's.
  {
    auto first = Connect(path);
    WaitForConnections(1);
  }
  WaitForConnections(0);
  const std::size_t before = OpenDescriptors();
  for (int i = 0; i < 200; ++i) {
    auto client = Connect(path);
    ASSERT_TRUE(WriteAll(client->get_fd(), Packet(std::string(40, '\x01'))));
  }
  WaitForConnections(0);
  // A descriptor kept per connection would leave 200 more.
  CommonFiles::testing::PollUntil([&] { return OpenDescriptors() <= before; },
                                  "no more descriptors than before the connections");

  // One that stays open is kept.
  auto kept = Connect(path);
  WaitForConnections(1);
  kept.reset();
  WaitForConnections(0);
}

// A connection that received a big packet and closed is gone with its
// buffer.
TEST_F(ServingLoopTest, ABigPacketGoesWithItsConnection) {
  auto client = Connect(path);
  ASSERT_TRUE(WriteAll(client->get_fd(), Packet(std::string(32 * 1024 * 1024, '\x07'))));
  ::shutdown(client->get_fd(), SHUT_WR);
  EXPECT_TRUE(ClosedByService(client->get_fd()));
  client.reset();
  WaitForConnections(0);
}

// A length above the packet limit: the stream cannot be read on, and the
// service closes the connection rather than leave it open for ever.
TEST_F(ServingLoopTest, AnOversizedHeaderClosesTheConnection) {
  auto client = Connect(path);
  unsigned char field[4] = {0x7f, 0xff, 0xff, 0xff};
  static_assert(0x7fffffffULL > CommonFiles::Transport::kMaxPacketLength, "above the limit");
  const std::string header(reinterpret_cast<char*>(field), sizeof field);
  ASSERT_TRUE(WriteAll(client->get_fd(), header));
  EXPECT_TRUE(ClosedByService(client->get_fd())) << "the connection stayed open";
  client.reset();
  WaitForConnections(0);
}

// Handlers that count what reached them, from any connection.
class Counting : public Loom::protocol::IAsyncServerHandlers {
 public:
  explicit Counting(std::atomic<int>& reached) : reached_(reached) {}
  void OnCommand(Loom::protocol::id_t, Loom::protocol::id_t, Loom::protocol::id_t,
                 Loom::protocol::id_t, Loom::protocol::id_t,
                 const fabric::Serialization::ConstContainerPtr&) override {
    ++reached_;
  }
  void OnEvent(Loom::protocol::id_t, Loom::protocol::id_t, Loom::protocol::id_t,
               Loom::protocol::id_t, Loom::protocol::id_t,
               const fabric::Serialization::ConstContainerPtr&) override {
    ++reached_;
  }
  void OnIPCCommand(Loom::protocol::id_t, Loom::protocol::id_t,
                    const fabric::Serialization::ConstContainerPtr&) override {
    ++reached_;
  }
  void OnIPCEvent(Loom::protocol::id_t, Loom::protocol::id_t,
                  const fabric::Serialization::ConstContainerPtr&) override {
    ++reached_;
  }
  void OnError(const Loom::protocol::Error& error) override {
    if (error.IsError()) ++reached_;  // a request that could not be decoded still got here
  }

 private:
  std::atomic<int>& reached_;
};

// Clients that start big requests and never finish them make the server
// hold at most its budget (and one read's worth per connection): once it is
// spent, a connection that holds more than that loses its connection, while
// a client with a small request is still served.
TEST(ServingLoopBudgetTest, UnfinishedBigRequestsStopAtTheBudget) {
  CommonFiles::testing::TempFolder folder;
  const std::string path = folder / "bl";
  constexpr std::size_t kBudget = 1024 * 1024, kChunk = 64 * 1024;
  std::atomic<int> reached{0};
  LocalServingLoop server(
      path, [&](const std::weak_ptr<Loom::protocol::AsyncServer>&) {
        return std::make_shared<Counting>(reached);
      },
      kBudget);
  unsigned char field[4];
  CommonFiles::Transport::PutPacketLength(600 * 1024, field);
  const std::string start =
      std::string(reinterpret_cast<char*>(field), sizeof field) + std::string(400 * 1024, 'x');
  std::vector<std::shared_ptr<Net::LocalSocket>> abusers;
  for (int i = 0; i < 4; ++i) {
    auto client = Connect(path);
    const timeval limit{30, 0};
    ASSERT_EQ(::setsockopt(client->get_fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit), 0);
    // The write may fail half way, when the server closes the connection
    // while it writes, or end before the server has seen enough to close it.
    (void)WriteAll(client->get_fd(), start);
    abusers.push_back(client);
    EXPECT_LE(server.Held(), kBudget + kChunk) << "after client " << i;
  }
  // Four unfinished requests are more than the budget holds: the server
  // closed at least one of their connections.
  CommonFiles::testing::PollUntil(
      [&] {
        for (const auto& client : abusers) {
          char byte;
          const ssize_t got = ::recv(client->get_fd(), &byte, 1, MSG_DONTWAIT | MSG_PEEK);
          if (got == 0 || (got < 0 && errno == ECONNRESET)) return true;
        }
        return false;
      },
      "a connection of an unfinished big request closed");
  CommonFiles::testing::PollUntil([&] { return server.Held() <= kBudget + kChunk; },
                                  "the server at its budget");

  auto small = Connect(path);
  ASSERT_TRUE(WriteAll(small->get_fd(), Packet(std::string(40, '\x01'))));
  CommonFiles::testing::PollUntil([&] { return reached.load() >= 1; }, "the small request served");
}

}  // namespace
}  // namespace Standins
