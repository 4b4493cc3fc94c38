#include "supervisor/src/supervisor/service/control_connections.h"

#include <atomic>
#include <thread>
#include <utility>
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
  // As a real close: the waiting receive goes, and with it the connection.
  void Shutdown() override {
    ++shutdowns;
    waiting_ = nullptr;
  }
  void Abort() override {
    ++aborts;
    waiting_ = nullptr;
  }

  // A request arrives.
  void Deliver() {
    static const unsigned char byte = 1;
    RecvCallback callback = std::move(waiting_);
    callback(Transport::Error(), {&byte, &byte + 1});
  }
  std::atomic<int> shutdowns{0};
  std::atomic<int> aborts{0};  // closed at once, whatever it had queued

 private:
  RecvCallback waiting_;
};

constexpr uid_t kService = 500;

// 10 slots: 2 for root, 2 for the service's user, 6 shared; 4 per user.
ControlConnections::Limits Small() {
  ControlConnections::Limits limits;
  limits.max = 10;
  limits.root_reserve = 2;
  limits.service_reserve = 2;
  limits.per_user = 4;
  limits.idle_seconds = 10;
  return limits;
}

// One connection of `uid` offered at `now` as the main supervisor does, and
// when admitted served: always reading its next request (the server's read
// keeps the connection alive).
struct Served {
  std::shared_ptr<FakeConnection> inner = std::make_shared<FakeConnection>();
  std::weak_ptr<Transport::IAsyncTransport> counted;
  bool admitted = false;
  std::size_t closed_idle = 0;
  Served(ControlConnections& connections, uid_t uid, long now) {
    ControlConnections::Admission admission = connections.Admit(uid, inner, now);
    admitted = admission.transport != nullptr;
    closed_idle = admission.closed_idle;
    counted = admission.transport;
    Read(counted);
  }
  static void Read(const std::weak_ptr<Transport::IAsyncTransport>& weak) {
    if (auto transport = weak.lock())
      transport->AsyncRecv([weak](const Transport::Error& outcome, Transport::ByteRange) {
        if (!outcome.IsError()) Read(weak);
      });
  }
  void Answer() { counted.lock()->AsyncSend({nullptr, nullptr}, {}); }
  bool Open() const { return !counted.expired(); }
};

// Who is admitted, connection after connection, all of them fresh (nobody
// silent long enough to give a slot away).
TEST(ControlConnectionsTest, ReservesAndShares) {
  const struct {
    const char* what;
    std::vector<std::pair<uid_t, bool>> offers;  // uid, admitted
  } cases[] = {
      {"one user gets its share",
       {{1000, true}, {1000, true}, {1000, true}, {1000, true}, {1000, false}}},
      {"the shared slots run out; the service's user has its own",
       {{1000, true}, {1000, true}, {1000, true}, {1000, true}, {1001, true}, {1001, true},
        {1002, false}, {kService, true}, {kService, true}, {kService, false}, {1002, false}}},
      {"the service's user fills its reserve, then shares",
       {{kService, true}, {kService, true}, {kService, true}, {kService, true},
        {kService, false},  // its own share
        {1000, true}, {1000, true}, {1000, true}, {1000, true}, {1001, false}}},
      {"root is always admitted, beside everyone",
       {{1000, true}, {1000, true}, {1000, true}, {1000, true}, {1001, true}, {1001, true},
        {kService, true}, {kService, true}, {0, true}, {0, true}, {0, true}, {0, true},
        {0, true}, {1002, false}}},
  };
  for (const auto& c : cases) {
    Net::testing::ManualLoopClock clock(1000);
    ControlConnections connections(Small(), kService);
    std::vector<std::unique_ptr<Served>> served;
    for (std::size_t i = 0; i < c.offers.size(); ++i) {
      served.push_back(std::make_unique<Served>(connections, c.offers[i].first, 1000));
      EXPECT_EQ(served.back()->admitted, c.offers[i].second) << c.what << ", offer " << i;
      EXPECT_EQ(served.back()->closed_idle, 0u) << c.what << ", offer " << i;
    }
  }
}

// A connection that ended frees its slot at once.
TEST(ControlConnectionsTest, AnEndedConnectionFreesItsSlot) {
  ControlConnections connections(Small(), kService);
  std::vector<std::unique_ptr<Served>> served;
  for (int i = 0; i < 4; ++i) served.push_back(std::make_unique<Served>(connections, 1000, 0));
  EXPECT_EQ(connections.Open(1000), 4u);
  EXPECT_FALSE(Served(connections, 1000, 0).admitted);
  served.front()->inner->Shutdown();  // the loop lets it go
  EXPECT_FALSE(served.front()->Open());
  EXPECT_TRUE(Served(connections, 1000, 0).admitted);
}

// Silence alone closes nothing; a newcomer that finds no slot has the
// connection closed that has been silent the longest among those whose slot
// it may take, never one with a request in progress, one silent for less
// than the idle time-out, or one of root's or of another reserve.
TEST(ControlConnectionsTest, AnIdleConnectionGivesItsSlotOnlyWhenShort) {
  Net::testing::ManualLoopClock clock(1000);
  ControlConnections connections(Small(), kService);
  Served root(connections, 0, 1000);
  Served service(connections, kService, 1000);  // in its reserve
  std::vector<std::unique_ptr<Served>> mine;
  for (long t = 1001; t <= 1004; ++t) mine.push_back(std::make_unique<Served>(connections, 1000, t));
  clock.Set(1005);
  mine[0]->inner->Deliver();  // the oldest one asks, and is not answered yet

  // An hour of silence: with slots free nothing is closed.
  clock.Set(4600);
  Served other(connections, 1001, 4600);
  ASSERT_TRUE(other.admitted);
  EXPECT_EQ(other.closed_idle, 0u);
  for (const auto& c : mine) EXPECT_EQ(c->inner->aborts, 0);

  // User 1000 is at its share: its own connection silent the longest goes,
  // not the one whose request is in progress.
  Served more(connections, 1000, 4600);
  ASSERT_TRUE(more.admitted);
  EXPECT_EQ(more.closed_idle, 1u);
  EXPECT_EQ(mine[0]->inner->aborts, 0);
  EXPECT_EQ(mine[1]->inner->aborts, 1);
  EXPECT_EQ(mine[2]->inner->aborts + mine[3]->inner->aborts, 0);

  // The shared slots are full (1000: 4, 1001: 1, 1002 next): user 1002 takes
  // the slot silent the longest, of any user that shares; root's and the
  // service user's reserve are not touched.
  Served third(connections, 1002, 4600);
  ASSERT_TRUE(third.admitted);
  EXPECT_EQ(third.inner->aborts, 0);
  Served fourth(connections, 1002, 4600);
  ASSERT_TRUE(fourth.admitted);
  EXPECT_EQ(fourth.closed_idle, 1u);
  EXPECT_EQ(mine[2]->inner->aborts, 1);  // silent since 1003: the longest that shares
  EXPECT_EQ(root.inner->aborts + service.inner->aborts + other.inner->aborts, 0);

  // Everyone left in the shared slots spoke within the idle time-out: the
  // newcomer is refused and nobody is closed.
  clock.Set(4605);
  mine[0]->Answer();
  mine[3]->inner->Deliver();
  mine[3]->Answer();
  Served busy(connections, 1003, 4609);
  EXPECT_FALSE(busy.admitted);
  EXPECT_EQ(busy.closed_idle, 0u);
  for (const auto* c : {&root, &service, &other, &more, &third, &fourth})
    EXPECT_EQ(c->inner->aborts, 0);
  EXPECT_EQ(mine[0]->inner->aborts + mine[3]->inner->aborts, 0);
}

// Admission and tracking are one step: users admitted from several threads
// at once never get more than their share together.
TEST(ControlConnectionsTest, AdmissionFromManyThreadsHoldsTheShare) {
  for (int round = 0; round < 50; ++round) {
    ControlConnections connections(Small(), kService);
    std::atomic<bool> go{false};
    std::vector<std::vector<std::unique_ptr<Served>>> held(8);
    std::vector<std::thread> threads;
    for (auto& mine : held)
      threads.emplace_back([&connections, &go, &mine] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < 4; ++i) mine.push_back(std::make_unique<Served>(connections, 1000, 0));
      });
    go = true;
    for (auto& thread : threads) thread.join();
    std::size_t admitted = 0;
    for (const auto& mine : held)
      for (const auto& served : mine) admitted += served->admitted ? 1 : 0;
    ASSERT_EQ(admitted, 4u) << "round " << round;
    EXPECT_EQ(connections.Open(1000), 4u);
  }
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
