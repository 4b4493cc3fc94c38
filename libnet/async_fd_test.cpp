#include "libnet/async_fd.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "libnet/error.h"
#include "libnet/local_socket.h"
#include "libnet/loop_clock.h"
#include "libnet/testing/manual_loop_clock.h"
#include "libnet/poll_loop.h"
#include "libnet/testing/loop_helpers.h"

namespace Net {
namespace {

using ::testing::ElementsAre;

// Records the events, with what each buffer held.
class RecordingProto : public AsyncFdProtoDef {
 public:
  std::vector<std::string> events;
  std::function<void(FdWeak, MemBuff&)> on_read_done;
  bool is_busy = false;

  void ReadDone(FdWeak fd, MemBuff& buffer) override {
    events.push_back("ReadDone " + std::string(buffer.Get(), buffer.Length()));
    if (on_read_done) on_read_done(fd, buffer);
  }
  void WriteDone(FdWeak, MemBuff& buffer) override {
    events.push_back("WriteDone " + std::to_string(buffer.Length()));
  }
  void WriteError(FdWeak fd) override { events.push_back("WriteError " + fd.lock()->LastErrStr()); }
  void ReadError(FdWeak fd) override { events.push_back("ReadError " + fd.lock()->LastErrStr()); }
  void Eof(FdWeak) override { events.push_back("Eof"); }
  void ReadTimeout(FdWeak) override { events.push_back("ReadTimeout"); }
  void WriteTimeout(FdWeak) override { events.push_back("WriteTimeout"); }
  bool Busy(FdWeak) const override { return is_busy; }
  void Shutdown(FdWeak) override { events.push_back("Shutdown"); }

  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& e : events) n += e.rfind(prefix, 0) == 0;
    return n;
  }
};

// A socket whose next reads find nothing, as after a spurious wake-up.
class FlakySocket : public LocalSocket {
 public:
  FlakySocket(int fd, int read_timeout)
      : LocalSocket(nullptr, read_timeout, -1, fd, false) {}
  int empty_reads = 0;

 protected:
  ssize_t read_data(char* buffer, unsigned int n) override {
    if (empty_reads > 0) {
      --empty_reads;
      errno = EAGAIN;
      return -1;
    }
    return LocalSocket::read_data(buffer, n);
  }
};

// The loop runs on the test's thread, one cycle per Start(true).
class AsyncFdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    socket_ = std::make_shared<FlakySocket>(fds[0], 3);
    far_ = fds[1];
    fd_ = std::make_shared<AsyncFdDef>(manager_, proto_, socket_);
  }
  void TearDown() override {
    if (far_ >= 0) close(far_);
  }
  // Cycles until `done` or a bound is hit; `between` runs before each.
  template <class Pred>
  void RunUntil(Pred done, std::function<void()> between = {}) {
    for (int i = 0; i < 10000 && !done(); ++i) {
      if (between) between();
      manager_->Start(true);
    }
    ASSERT_TRUE(done());
  }
  std::string DrainFar() {
    char chunk[65536];
    std::string out;
    ssize_t n;
    while ((n = recv(far_, chunk, sizeof chunk, MSG_DONTWAIT)) > 0) out.append(chunk, n);
    return out;
  }

  std::shared_ptr<Manager> manager_ = std::make_shared<Manager>();
  std::shared_ptr<RecordingProto> proto_ = std::make_shared<RecordingProto>();
  std::shared_ptr<FlakySocket> socket_;
  int far_ = -1;
  std::shared_ptr<AsyncFdDef> fd_;
};

TEST_F(AsyncFdTest, QueuedBuffersAreWrittenInOrderOneAtATime) {
  fd_->AsyncWrite(MemBuff(std::string("aaa")));
  fd_->AsyncWrite(MemBuff(std::string("bb")));
  fd_->AsyncWrite(MemBuff(std::string("c")));
  auto handler = std::dynamic_pointer_cast<AsyncFdHandlerDef>(fd_->get_handler());
  EXPECT_TRUE(handler->busy(std::weak_ptr<Fd>(fd_)));

  manager_->Start(true);
  EXPECT_THAT(proto_->events, ElementsAre("WriteDone 3"));  // the next waits its turn
  RunUntil([&] { return proto_->events.size() == 3; });
  EXPECT_THAT(proto_->events, ElementsAre("WriteDone 3", "WriteDone 2", "WriteDone 1"));
  EXPECT_EQ(DrainFar(), "aaabbc");
  EXPECT_FALSE(handler->busy(std::weak_ptr<Fd>(fd_)));

  // Nothing armed: the loop has let go of the descriptor.
  std::weak_ptr<AsyncFdDef> weak = fd_;
  fd_.reset();
  EXPECT_TRUE(weak.expired());
}

TEST_F(AsyncFdTest, BufferTakenInTwoOrMorePartsGivesOneWriteDone) {
  int small = 4096;
  ASSERT_EQ(setsockopt(socket_->get_fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  const std::string big(300000, 'w');
  fd_->AsyncWrite(MemBuff(big));
  std::string received;
  RunUntil([&] { return !proto_->events.empty(); }, [&] { received += DrainFar(); });
  received += DrainFar();
  EXPECT_THAT(proto_->events, ElementsAre("WriteDone 300000"));
  EXPECT_EQ(received.size(), big.size());
}

TEST_F(AsyncFdTest, ReadDoneMayReadOnIntoTheSameBuffer) {
  MemBuff buffer;
  proto_->on_read_done = [&](RecordingProto::FdWeak fd, MemBuff& b) {
    if (b.Length() < 6) fd.lock()->AsyncRead(b, 3);  // holds bytes: accepted here
  };
  fd_->AsyncRead(buffer, 3);
  ASSERT_EQ(write(far_, "abcdef", 6), 6);
  RunUntil([&] { return proto_->events.size() == 2; });
  EXPECT_THAT(proto_->events, ElementsAre("ReadDone abc", "ReadDone abcdef"));
}

TEST_F(AsyncFdTest, SecondReadOnABufferHoldingBytesIsRefused) {
  MemBuff empty;
  fd_->AsyncRead(empty, 10);
  fd_->AsyncRead(empty, 10);  // an empty buffer is simply replaced
  MemBuff holding(std::string("xy"));
  fd_->AsyncRead(holding, 10);
  try {
    fd_->AsyncRead(holding, 10);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "AsyncRead already started");
  }
}

TEST_F(AsyncFdTest, PeerCloseEndsTheReadWithEof) {
  MemBuff buffer;
  fd_->AsyncRead(buffer, 100);
  close(far_);
  far_ = -1;
  RunUntil([&] { return !proto_->events.empty(); });
  EXPECT_THAT(proto_->events, ElementsAre("Eof"));
}

TEST_F(AsyncFdTest, ReadThatFindsNothingWaitsAgain) {
  socket_->empty_reads = 1;
  MemBuff buffer;
  fd_->AsyncRead(buffer, 100);
  ASSERT_EQ(write(far_, "x", 1), 1);
  RunUntil([&] { return !proto_->events.empty(); });
  EXPECT_THAT(proto_->events, ElementsAre("ReadDone x"));
  EXPECT_EQ(socket_->empty_reads, 0);
}

TEST_F(AsyncFdTest, FailedWriteReportsOnceAndDropsTheQueue) {
  close(far_);
  far_ = -1;
  fd_->AsyncWrite(MemBuff(std::string("first")));
  fd_->AsyncWrite(MemBuff(std::string("second")));
  RunUntil([&] { return !proto_->events.empty(); });
  EXPECT_THAT(proto_->events, ElementsAre(::testing::StartsWith("WriteError write(): ")));
  auto handler = std::dynamic_pointer_cast<AsyncFdHandlerDef>(fd_->get_handler());
  EXPECT_FALSE(handler->busy(std::weak_ptr<Fd>(fd_)));
  proto_->is_busy = true;  // nothing queued: the protocol answers
  EXPECT_TRUE(handler->busy(std::weak_ptr<Fd>(fd_)));
}

TEST_F(AsyncFdTest, ReadTimeoutEndsTheReadSoThatANewOneMayStart) {
  testing::ManualLoopClock clock(1000);
  MemBuff buffer(std::string("partial"));
  fd_->AsyncRead(buffer, 100);  // the socket's read time-out is 3 seconds
  clock.Set(1003);
  manager_->Start(true);
  EXPECT_THAT(proto_->events, ElementsAre("ReadTimeout"));
  EXPECT_NO_THROW(fd_->AsyncRead(buffer, 100));
  ASSERT_EQ(write(far_, "!", 1), 1);
  RunUntil([&] { return proto_->events.size() == 2; });
  EXPECT_EQ(proto_->events[1], "ReadDone partial!");
}

TEST_F(AsyncFdTest, ShutdownReachesTheProtocol) {
  MemBuff buffer;
  fd_->AsyncRead(buffer, 100);
  manager_->Shutdown();
  EXPECT_THAT(proto_->events, ElementsAre("Shutdown"));
}

// Reads whatever comes and arms the next read at once, from the loop's
// thread, counting the reads and the refused re-arms.
class ReArmingProto : public AsyncFdProtoDef {
 public:
  std::atomic<int> reads{0}, refused{0};

  void ReadDone(FdWeak fd, MemBuff& buffer) override {
    ++reads;
    buffer.Clear();
    auto strong = fd.lock();
    if (!strong) return;
    try {
      strong->AsyncRead(buffer, 4096);
    } catch (const Error&) {
      ++refused;  // closing: nothing may arm it again
    }
  }
  void WriteDone(FdWeak, MemBuff&) override {}
  void WriteError(FdWeak) override {}
  void ReadError(FdWeak) override {}
  void Eof(FdWeak) override {}
  void ReadTimeout(FdWeak) override {}
  void WriteTimeout(FdWeak) override {}
  bool Busy(FdWeak) const override { return false; }
  void Shutdown(FdWeak) override {}
};

// True when the end of data arrives within `limit` (nothing else ever comes
// from the near end).
bool SeesEnd(int fd, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char c;
    if (recv(fd, &c, 1, MSG_DONTWAIT) == 0) return true;
  }
}

// Another thread closes while the loop's thread re-arms the read after every
// chunk. However the two interleave, the close reaches the peer: the loop
// neither revives a closing descriptor nor goes on waiting on a number that
// was closed under it.
TEST(AsyncFdCloseTest, CloseFromAnotherThreadWhileTheLoopReArmsReachesThePeer) {
  auto manager = std::make_shared<Manager>();
  testing::LoopThread loop(manager);
  for (int round = 0; round < 100; ++round) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    auto socket = std::make_shared<LocalSocket>(nullptr, -1, -1, fds[0], false);
    auto proto = std::make_shared<ReArmingProto>();
    auto fd = std::make_shared<AsyncFdDef>(manager, proto, socket);
    fd->AsyncRead(MemBuff(), 4096);

    std::atomic<bool> stop{false};
    std::thread writer([&] {
      while (!stop.load())
        if (send(fds[1], "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN) break;
    });
    // A varying number of re-arms before the close, so that it falls into
    // every part of the loop's cycle.
    const auto spin_until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (proto->reads.load() < round % 7 + 1 && std::chrono::steady_clock::now() < spin_until) {
    }
    fd->Close();
    stop.store(true);
    writer.join();

    const bool ended = SeesEnd(fds[1], std::chrono::seconds(10));
    close(fds[1]);
    ASSERT_TRUE(ended) << "round " << round << ": the peer never saw the close";
  }
  manager->Stop();
  loop.Join();
}

// The same race made certain. The poller lets the test act right after the
// close has taken the descriptor out of the loop: the loop's thread, held in
// ReadDone until then, re-arms the read at that moment, and the socket's
// close lingers long enough for the loop to enter its next wait.
class SteppingPoller : public IPoller {
 public:
  explicit SteppingPoller(std::shared_ptr<Manager> loop) : loop_(std::move(loop)) {}
  void SetPoll(std::weak_ptr<ListenSocket> listener) override { loop_->SetPoll(listener); }
  void SetPoll(std::weak_ptr<Fd> fd, long mask) override { loop_->SetPoll(fd, mask); }
  void RemovePoll(std::weak_ptr<Fd> fd) override {
    loop_->RemovePoll(fd);
    if (after_remove) after_remove();
  }
  void Wake() override { loop_->Wake(); }

  std::function<void()> after_remove;

 private:
  std::shared_ptr<Manager> loop_;
};

class LingeringSocket : public LocalSocket {
 public:
  explicit LingeringSocket(int fd) : LocalSocket(nullptr, -1, -1, fd, false) {}
  int Close() override {
    // Not a time-out: room for the loop to reach its wait before the close.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return LocalSocket::Close();
  }
};

class HeldProto : public ReArmingProto {
 public:
  void ReadDone(FdWeak fd, MemBuff& buffer) override {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      in_read_done_ = true;
      changed_.notify_all();
      CommonFiles::testing::WaitUntil(changed_, lock, [&] { return go_; }, "the removal");
    }
    ReArmingProto::ReadDone(fd, buffer);
    std::lock_guard<std::mutex> lock(mutex_);
    re_armed_ = true;
    changed_.notify_all();
  }
  void WaitInReadDone() {
    std::unique_lock<std::mutex> lock(mutex_);
    CommonFiles::testing::WaitUntil(changed_, lock, [&] { return in_read_done_; }, "ReadDone");
  }
  void WaitReArmed() {
    std::unique_lock<std::mutex> lock(mutex_);
    CommonFiles::testing::WaitUntil(changed_, lock, [&] { return re_armed_; }, "the re-arm");
  }
  // Lets ReadDone re-arm; waits a moment for the re-arm to finish, which it
  // cannot while the closing thread holds the handler.
  void Go() {
    std::unique_lock<std::mutex> lock(mutex_);
    go_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::milliseconds(200), [&] { return re_armed_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool in_read_done_ = false, go_ = false, re_armed_ = false;
};

TEST(AsyncFdCloseTest, ReArmBetweenRemovalAndCloseCannotKeepTheConnectionOpen) {
  auto manager = std::make_shared<Manager>();
  auto poller = std::make_shared<SteppingPoller>(manager);
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  auto proto = std::make_shared<HeldProto>();
  auto fd = std::make_shared<AsyncFdDef>(poller, proto, std::make_shared<LingeringSocket>(fds[0]));
  poller->after_remove = [&] { proto->Go(); };
  fd->AsyncRead(MemBuff(), 4096);
  testing::LoopThread loop(manager);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  proto->WaitInReadDone();

  fd->Close();
  const bool ended = SeesEnd(fds[1], std::chrono::seconds(5));
  EXPECT_TRUE(ended) << "the peer never saw the close";
  proto->WaitReArmed();
  EXPECT_EQ(proto->refused, 1);
  close(fds[1]);
  manager->Stop();
  loop.Join();
}

}  // namespace
}  // namespace Net
