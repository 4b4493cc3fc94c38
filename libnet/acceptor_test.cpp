#include "libnet/acceptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "libnet/local_socket.h"
#include "libnet/poll_loop.h"
#include "libnet/testing/loop_helpers.h"
#include "libnet/testing/manual_loop_clock.h"
#include "common_files/testing/temp_folder.h"

namespace Net {
namespace {

using testing::CountingHandler;
using testing::CycleCounter;
using testing::LoopThread;
using testing::SocketPair;
using testing::Waiter;

class AcceptorTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(listener_->Listen(address_, 5), 0); }

  // Listening events do not end a Start(true); a handled descriptor does.
  void KickAndRunOnce() {
    manager_->SetPoll(std::weak_ptr<Fd>(kick_.near), PollMask::Write);
    manager_->Start(true);
  }
  std::shared_ptr<LocalSocket> Connect() {
    auto client = std::make_shared<LocalSocket>();
    EXPECT_EQ(client->Connect(address_), 0) << client->LastErrStr();
    return client;
  }

  CommonFiles::testing::TempFolder folder_;
  Net_addr<1> address_{folder_ / "listen"};
  std::shared_ptr<LocalSocket> listener_ = std::make_shared<LocalSocket>();
  std::shared_ptr<Manager> manager_ = std::make_shared<Manager>();
  SocketPair kick_{std::make_shared<CountingHandler>()};
  std::vector<std::shared_ptr<LocalSocket>> accepted_;
  Acceptor<LocalSocket>::AcceptCallback record_ =
      [this](std::shared_ptr<LocalSocket> s, std::weak_ptr<IPoller> poller) {
        EXPECT_EQ(poller.lock(), manager_);
        accepted_.push_back(s);
      };
};

TEST_F(AcceptorTest, TwoEarlyClientsAreAcceptedOnePerEvent) {
  Acceptor<LocalSocket> acceptor(listener_, manager_, record_);
  auto first = Connect();
  auto second = Connect();

  KickAndRunOnce();
  ASSERT_EQ(accepted_.size(), 1u);
  KickAndRunOnce();
  ASSERT_EQ(accepted_.size(), 2u);
  KickAndRunOnce();
  EXPECT_EQ(accepted_.size(), 2u);

  for (const auto& s : accepted_) {
    EXPECT_GE(s->get_fd(), 0);
    EXPECT_TRUE(fcntl(s->get_fd(), F_GETFL) & O_NONBLOCK);  // like the listener
    EXPECT_TRUE(fcntl(s->get_fd(), F_GETFD) & FD_CLOEXEC);
  }
  EXPECT_NE(accepted_[0]->get_fd(), accepted_[1]->get_fd());
}

TEST_F(AcceptorTest, DestroyedWhileTheLoopRunsNoFurtherCallback) {
  Waiter waiter;
  auto cycles = std::make_shared<CycleCounter>(waiter);
  manager_->GetEvents().lock()->AddEvent(cycles, nullptr);
  std::atomic<int> calls{0};
  auto acceptor = std::make_unique<Acceptor<LocalSocket>>(
      listener_, manager_, [&](std::shared_ptr<LocalSocket>, std::weak_ptr<IPoller>) { ++calls; });

  LoopThread loop(manager_);
  auto early = Connect();
  waiter.Wait([&] { return calls == 1; }, "the early connection to be accepted");

  acceptor.reset();
  auto late = Connect();  // the backlog takes it; nobody accepts
  // A cycle that starts after the removal and ends after the connection.
  auto kick = std::static_pointer_cast<CountingHandler>(kick_.near->get_handler());
  manager_->SetPoll(std::weak_ptr<Fd>(kick_.near), PollMask::Write);
  waiter.Wait([&] { return kick->out > 0; }, "the kick's write event");
  manager_->Stop();
  loop.Join();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(listener_.use_count(), 1);
}

// A listening socket whose accepts fail for want of descriptors while `full`
// is set, as at the process's descriptor limit: the waiting connection stays
// in the backlog and keeps the socket readable.
class FullListener : public LocalSocket {
 public:
  int Accept(std::shared_ptr<LocalSocket> client) override {
    ++accepts;
    if (!full) return LocalSocket::Accept(client);
    errno = EMFILE;
    set_errno();
    return IoResult::Failure;
  }
  bool full = true;
  int accepts = 0;
};

// At the descriptor limit the acceptor does not spin on a failing accept: it
// stops watching the socket for a pause of the loop clock, then tries again.
TEST_F(AcceptorTest, BacksOffWhenOutOfDescriptors) {
  testing::ManualLoopClock clock(1000);
  auto listener = std::make_shared<FullListener>();
  const Net_addr<1> address(folder_ / "full");
  ASSERT_EQ(listener->Listen(address, 5), 0);
  Acceptor<FullListener> acceptor(
      listener, manager_, [&](std::shared_ptr<FullListener> s, std::weak_ptr<IPoller>) {
        accepted_.push_back(s);
      },
      AcceptorLimits{0, 2});
  auto client = std::make_shared<LocalSocket>();
  ASSERT_EQ(client->Connect(address), 0);

  for (int cycle = 0; cycle < 10; ++cycle) KickAndRunOnce();
  EXPECT_EQ(listener->accepts, 1) << "accepted again while out of descriptors";
  EXPECT_EQ(acceptor.Paused(), 1u);

  clock.Advance(1);
  for (int cycle = 0; cycle < 3; ++cycle) KickAndRunOnce();
  EXPECT_EQ(listener->accepts, 1) << "the pause is two seconds";
  clock.Advance(1);
  for (int cycle = 0; cycle < 3; ++cycle) KickAndRunOnce();
  EXPECT_EQ(listener->accepts, 2);
  EXPECT_EQ(acceptor.Paused(), 2u);

  listener->full = false;
  clock.Advance(2);
  for (int cycle = 0; cycle < 3; ++cycle) KickAndRunOnce();
  EXPECT_EQ(accepted_.size(), 1u);
}

// At the cap, one more connection is accepted and closed at once; one that
// ends makes room.
TEST_F(AcceptorTest, CapsItsOpenConnections) {
  std::vector<std::shared_ptr<LocalSocket>> kept;
  Acceptor<LocalSocket> acceptor(
      listener_, manager_,
      [&](std::shared_ptr<LocalSocket> s, std::weak_ptr<IPoller>) { kept.push_back(s); },
      AcceptorLimits{2, 1});
  std::vector<std::shared_ptr<LocalSocket>> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(Connect());
    KickAndRunOnce();
  }
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_EQ(acceptor.Refused(), 1u);
  char byte = 0;
  EXPECT_EQ(::read(clients[2]->get_fd(), &byte, 1), 0) << "the refused client sees the end";

  kept.erase(kept.begin());  // a connection ends
  clients.push_back(Connect());
  KickAndRunOnce();
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_EQ(acceptor.Refused(), 1u);

  // A closed connection holds no descriptor, whoever still holds its
  // socket: it makes room as well.
  kept.front()->Close();
  clients.push_back(Connect());
  KickAndRunOnce();
  EXPECT_EQ(kept.size(), 3u);
  EXPECT_EQ(acceptor.Refused(), 1u);
}

TEST_F(AcceptorTest, RefusesASocketThatDoesNotListenAndAMissingPoller) {
  try {
    Acceptor<LocalSocket> acceptor(std::make_shared<LocalSocket>(), manager_, record_);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Acceptor: the socket does not listen");
  }
  try {
    Acceptor<LocalSocket> acceptor(listener_, std::weak_ptr<IPoller>(), record_);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Acceptor: the poller does not exist");
  }
}

}  // namespace
}  // namespace Net
