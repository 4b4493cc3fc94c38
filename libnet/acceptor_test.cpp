#include "libnet/acceptor.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "libnet/local_socket.h"
#include "libnet/poll_loop.h"
#include "libnet/testing/loop_helpers.h"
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
