#include "supervisor/src/supervisor/service/control_connections.h"

#include <vector>

#include <gtest/gtest.h>

#include "libnet/testing/manual_loop_clock.h"

namespace Loom {
namespace Supervisor {
namespace {

namespace Transport = CommonFiles::Transport;

// A connection as the poll loop would serve it: a receive waits until the
// test delivers a request; sends complete at once.
class FakeConnection : public Transport::IAsyncTransport {
 public:
  void AsyncSend(Transport::ByteRange, SendCallback done) override {
    if (done) done(Transport::Error());
  }
  void AsyncRecv(RecvCallback on_packet) override { waiting_ = std::move(on_packet); }
  // As a real close: the waiting receive goes.
  void Shutdown() override {
    ++shutdowns;
    waiting_ = nullptr;
  }

  // A request arrives.
  void Deliver() {
    static const unsigned char byte = 1;
    RecvCallback callback = std::move(waiting_);
    callback(Transport::Error(), {&byte, &byte + 1});
  }
  int shutdowns = 0;

 private:
  RecvCallback waiting_;
};

ControlConnections::Limits Small() {
  ControlConnections::Limits limits;
  limits.max = 10;
  limits.root_reserve = 3;
  limits.per_user = 4;
  limits.idle_seconds = 60;
  return limits;
}

// Serves one connection of `uid` as the main supervisor does: admitted,
// tracked, and always reading its next request (the server's read keeps the
// connection alive).
struct Served {
  std::shared_ptr<FakeConnection> inner = std::make_shared<FakeConnection>();
  std::weak_ptr<Transport::IAsyncTransport> counted;
  Served(ControlConnections& connections, uid_t uid, long now) {
    Transport::AsyncTransportP served = connections.Track(uid, inner, now);
    counted = served;
    Read(counted);
  }
  static void Read(const std::weak_ptr<Transport::IAsyncTransport>& weak) {
    if (auto transport = weak.lock())
      transport->AsyncRecv([weak](const Transport::Error& outcome, Transport::ByteRange) {
        if (!outcome.IsError()) Read(weak);
      });
  }
  void Answer() { counted.lock()->AsyncSend({nullptr, nullptr}, {}); }
};

// One user other than root gets at most its share; all of them together
// leave the reserve to root, who is always admitted.
TEST(ControlConnectionsTest, SharesAndRootsReserve) {
  ControlConnections connections(Small());
  std::vector<Served> served;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(connections.Admit(1000));
    served.emplace_back(connections, 1000, 0);
  }
  EXPECT_FALSE(connections.Admit(1000));  // its share is taken
  ASSERT_TRUE(connections.Admit(1001));
  for (int i = 0; i < 3; ++i) served.emplace_back(connections, 1001, 0);
  EXPECT_FALSE(connections.Admit(1002));  // 7 of 10: the rest is root's
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(connections.Admit(0));
    served.emplace_back(connections, 0, 0);
  }
  EXPECT_TRUE(connections.Admit(0));
  EXPECT_EQ(connections.Open(1000), 4u);
  EXPECT_EQ(connections.Open(), 12u);

  // A connection that ended frees its slot.
  served.erase(served.begin());
  EXPECT_TRUE(connections.Admit(1000));
  EXPECT_EQ(connections.Open(1000), 3u);
}

// Only a connection with no request waiting for its answer that has been
// silent for the idle time-out is shut down.
TEST(ControlConnectionsTest, IdleConnectionsClose) {
  Net::testing::ManualLoopClock clock(1000);
  ControlConnections connections(Small());
  Served quiet(connections, 1000, 1000);
  Served asking(connections, 1000, 1000);
  Served answered(connections, 1000, 1000);

  clock.Set(1030);
  asking.inner->Deliver();  // a request in progress
  answered.inner->Deliver();
  answered.Answer();  // ...and its answer
  EXPECT_EQ(connections.CloseIdle(1059), 0u);
  EXPECT_EQ(connections.CloseIdle(1060), 1u);
  EXPECT_EQ(quiet.inner->shutdowns, 1);

  EXPECT_EQ(connections.CloseIdle(1090), 1u);  // 60 s after its answer
  EXPECT_EQ(answered.inner->shutdowns, 1);
  EXPECT_EQ(asking.inner->shutdowns, 0);  // still waits for its answer
  EXPECT_EQ(connections.CloseIdle(5000), 0u);
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
