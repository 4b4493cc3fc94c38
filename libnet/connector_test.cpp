/*
 * Checks that connecting a local socket reports its outcome through exactly one callback. The
 * fixture's callbacks append the socket to done_ or errors_. Connect returns only after one of
 * them has run, so the tests inspect both lists straight away, without starting the loop.
 */
#include "libnet/connector.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "libnet/local_socket.h"
#include "libnet/poll_loop.h"
#include "common_files/testing/temp_folder.h"

namespace Net {
namespace {

using ::testing::StartsWith;

typedef Proxy::ConnectCallback_Proxy<LocalSocket> LocalProxy;

class ConnectorTest : public ::testing::Test {
 protected:
  void Connect(const Net_addr<1>& address) {
    auto proxy = std::make_shared<LocalProxy>(
        [this](std::shared_ptr<LocalSocket> s) { done_.push_back(s); },
        [this](std::shared_ptr<LocalSocket> s) { errors_.push_back(s); });
    Connector<LocalSocket, LocalProxy>(manager_).Connect(socket_, address, proxy);
  }

  CommonFiles::testing::TempFolder folder_;
  std::shared_ptr<Manager> manager_ = std::make_shared<Manager>();
  std::shared_ptr<LocalSocket> socket_ = std::make_shared<LocalSocket>();
  std::vector<std::shared_ptr<LocalSocket>> done_, errors_;
};

TEST_F(ConnectorTest, NobodyListeningCallsOnlyTheErrorCallback) {
  Connect(Net_addr<1>(folder_ / "nobody"));
  EXPECT_TRUE(done_.empty());
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], socket_);
  EXPECT_EQ(socket_->get_fd(), -1);
  EXPECT_THAT(socket_->LastErrStr(), StartsWith("connect(): "));
}

TEST_F(ConnectorTest, ConnectedSocketIsNonBlockingAndCloseOnExec) {
  auto listener = std::make_shared<LocalSocket>();
  // Must precede Connect, which needs a listener at the path. Nobody calls accept: the system
  // completes the connection by queueing it in the backlog.
  ASSERT_EQ(listener->Listen(Net_addr<1>(folder_ / "sock"), 5), 0);
  Connect(Net_addr<1>(folder_ / "sock"));
  EXPECT_TRUE(errors_.empty());
  ASSERT_EQ(done_.size(), 1u);
  EXPECT_EQ(done_[0], socket_);
  // Two fcntl queries are needed: O_NONBLOCK is a file status flag, FD_CLOEXEC a descriptor flag.
  EXPECT_TRUE(fcntl(socket_->get_fd(), F_GETFL) & O_NONBLOCK);
  EXPECT_TRUE(fcntl(socket_->get_fd(), F_GETFD) & FD_CLOEXEC);
}

}  // namespace
}  // namespace Net
