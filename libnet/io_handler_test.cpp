/*
 * Drives IOHandler by hand, with a mock poller and mocked typed callbacks in place of a running
 * loop. Connected local sockets supply real descriptors, so pending writes fill up, continue and
 * fail as the kernel makes them. The tests check which callback each event reaches, when writing
 * is registered again, and that an Fd of another kind is refused. The last test covers
 * ListenSocket by itself.
 */
#include "libnet/io_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "libnet/error.h"
#include "libnet/listen_socket.h"
#include "libnet/local_socket.h"

namespace Net {
namespace {

using ::testing::_;
using ::testing::Return;

class MockPoller : public IPoller {
 public:
  MOCK_METHOD(void, SetPoll, (std::weak_ptr<ListenSocket>), (override));
  MOCK_METHOD(void, SetPoll, (std::weak_ptr<Fd>, long), (override));
  MOCK_METHOD(void, RemovePoll, (std::weak_ptr<Fd>), (override));
};

class MockIOHandler : public IOHandler {
 public:
  using IOHandler::IOHandler;
  MOCK_METHOD(void, WriteDone, (std::weak_ptr<Fd_IO>, bool), (override));
  MOCK_METHOD(void, ReadReady, (std::weak_ptr<Fd_IO>), (override));
  MOCK_METHOD(void, WriteReady, (std::weak_ptr<Fd_IO>), (override));
  MOCK_METHOD(void, ReadTimeout, (std::weak_ptr<Fd_IO>), (override));
  MOCK_METHOD(void, WriteTimeout, (std::weak_ptr<Fd_IO>), (override));
  MOCK_METHOD(bool, Busy, (std::weak_ptr<Fd_IO>), (const, override));
  MOCK_METHOD(void, Shutdown, (std::weak_ptr<Fd_IO>), (override));
};

// Matches a weak pointer to the given object.
MATCHER_P(Points, object, "") { return arg.lock().get() == object; }

// Both sockets are non-blocking, so a full write or an empty read returns instead of hanging the
// test. The handler holds the poller weakly; poller_ must stay alive here, or poll_out would drop
// the remaining bytes and report WriteDone(false).
class IOHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    a_ = std::make_shared<LocalSocket>(nullptr, -1, -1, fds[0], false);
    b_ = std::make_shared<LocalSocket>(nullptr, -1, -1, fds[1], false);
    poller_ = std::make_shared<MockPoller>();
    handler_ = std::make_shared<MockIOHandler>(poller_);
  }

  std::shared_ptr<LocalSocket> a_, b_;
  std::shared_ptr<MockPoller> poller_;
  std::shared_ptr<MockIOHandler> handler_;
};

TEST_F(IOHandlerTest, GenericCallsBecomeTypedCalls) {
  ::testing::InSequence order;
  EXPECT_CALL(*handler_, Busy(Points(a_.get()))).WillOnce(Return(true));
  EXPECT_CALL(*handler_, Shutdown(Points(a_.get())));
  EXPECT_CALL(*handler_, ReadReady(Points(a_.get())));
  EXPECT_CALL(*handler_, ReadTimeout(Points(a_.get())));
  EXPECT_CALL(*handler_, WriteTimeout(Points(a_.get())));
  EXPECT_CALL(*handler_, WriteReady(Points(a_.get())));  // no write pending

  std::weak_ptr<Fd> fd = a_;
  EXPECT_TRUE(handler_->busy(fd));
  handler_->shutdown(fd);
  handler_->poll_in(fd);
  handler_->poll_in_timeout(fd);
  handler_->poll_out_timeout(fd);
  handler_->poll_out(fd);
}

TEST_F(IOHandlerTest, PendingWriteIsContinuedAndRearmedUntilDone) {
  // A small send buffer keeps the 200000 bytes from going out in one write, so the write is left
  // pending.
  int sndbuf = 4096;
  setsockopt(a_->get_fd(), SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
  MemBuff out(std::string(200000, 'q'));
  bool done = true;
  ASSERT_EQ(a_->AsyncWrite(out, done), 0);
  ASSERT_FALSE(done);

  int rearmed = 0;
  EXPECT_CALL(*poller_, SetPoll(Points(a_.get()), PollMask::Write))
      .WillRepeatedly([&](std::weak_ptr<Fd>, long) { ++rearmed; });
  EXPECT_CALL(*handler_, WriteReady(_)).Times(0);
  EXPECT_CALL(*handler_, WriteDone(Points(a_.get()), true)).Times(1);

  MemBuff in;
  // Each round empties b_ until its read would block, which makes room for a_ to send more.
  // poll_out then makes one write: while bytes remain it calls SetPoll, and the round that sends
  // the last byte calls WriteDone(true) instead.
  while (a_->WriteProgress()) {
    while (b_->Read(in, 65536) == 0) {
    }
    handler_->poll_out(std::weak_ptr<Fd>(a_));
  }
  // Proves that at least one round left bytes pending, so the path that registers again really
  // ran.
  EXPECT_GT(rearmed, 0);
}

TEST_F(IOHandlerTest, FailedPendingWriteReportsWriteDoneFalse) {
  // 1 << 22 is 4194304 bytes, more than the socket buffer takes, so a remainder is pending when
  // the peer closes.
  MemBuff out(std::string(1 << 22, 'q'));
  bool done = true;
  ASSERT_EQ(a_->AsyncWrite(out, done), 0);
  ASSERT_FALSE(done);
  b_->Close();
  EXPECT_CALL(*handler_, WriteDone(Points(a_.get()), false));
  handler_->poll_out(std::weak_ptr<Fd>(a_));
  // The failed write dropped its pending bytes, so the socket no longer counts as writing.
  EXPECT_FALSE(a_->WriteProgress());
}

TEST_F(IOHandlerTest, DescriptorThatIsNotAnFdIoThrows) {
  // The 3 is never used as a descriptor: the type check throws before ReadReady, and a
  // ListenSocket does not close the number it holds.
  auto listener = std::make_shared<ListenSocket>(nullptr, 3);
  try {
    handler_->poll_in(std::weak_ptr<Fd>(listener));
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Cannot convert fd into Fd_IO");
  }
}

// Overriding poll_in alone is enough to create a ListenHandler; busy, asked below, comes from the
// base class.
class NoopListenHandler : public ListenHandler {
 public:
  void poll_in(std::weak_ptr<Fd>) override {}
};

TEST(ListenSocketTest, HasNoTimeOutsAndDoesNotOwnItsDescriptor) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  auto handler = std::make_shared<NoopListenHandler>();
  {
    ListenSocket listener(handler, fds[0]);
    EXPECT_EQ(listener.get_fd(), fds[0]);
    EXPECT_EQ(listener.get_read_timeout(), -1);
    EXPECT_EQ(listener.get_write_timeout(), -1);
    EXPECT_EQ(listener.get_handler(), handler);
    // An empty pointer will do, as the inherited answer does not depend on a live descriptor.
    EXPECT_FALSE(handler->busy(std::weak_ptr<Fd>()));
  }
  // fcntl gives -1 for a closed descriptor, so any other value shows that the listener's
  // destructor left it open. The test therefore closes both pipe ends itself.
  EXPECT_NE(fcntl(fds[0], F_GETFD), -1);  // still open
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace Net
