#include "libnet/async_transport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common_files/testing/bounded_wait.h"
#include "common_files/testing/hex.h"
#include "libnet/acceptor.h"
#include "libnet/detail/transport_async.h"
#include "libnet/local_socket.h"
#include "libnet/loop_clock.h"
#include "libnet/testing/manual_loop_clock.h"
#include "libnet/poll_loop.h"
#include "libnet/testing/loop_helpers.h"
#include "common_files/testing/temp_folder.h"

namespace Net {
namespace {

using CommonFiles::Transport::AsyncTransportP;
using CommonFiles::Transport::ByteRange;
using TransportError = CommonFiles::Transport::Error;
using CommonFiles::Transport::ErrorReason;
using testing::LoopThread;
using testing::Waiter;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// The peer's side reads and writes bytes as std::string.
std::string FromHex(const std::string& hex) {
  return CommonFiles::testing::FromHex<std::string>(hex);
}

ByteRange Range(const std::string& s) {
  auto p = reinterpret_cast<unsigned char const*>(s.data());
  return {p, p + s.size()};
}

// What the callbacks saw, in order, from whichever thread.
struct Outcome {
  std::string what;  // "recv" or "send <name>"
  ErrorReason::Type reason;
  std::string text;
  std::string payload;
  std::thread::id thread;
};

class Log {
 public:
  CommonFiles::Transport::IAsyncTransport::RecvCallback Recv() {
    return [this](const TransportError& e, ByteRange r) {
      Add({"recv", e.GetErrorReason(), e.Str(), std::string(r.first, r.second),
           std::this_thread::get_id()});
    };
  }
  CommonFiles::Transport::IAsyncTransport::SendCallback Send(const std::string& name) {
    return [this, name](const TransportError& e) {
      Add({"send " + name, e.GetErrorReason(), e.Str(), "", std::this_thread::get_id()});
    };
  }
  // Waits for the n-th outcome (1-based) and returns a copy.
  Outcome Wait(std::size_t n) {
    waiter_.Wait([&] { return size() >= n; }, "outcome " + std::to_string(n));
    std::lock_guard<std::mutex> lock(mutex_);
    return items_[n - 1];
  }
  std::size_t size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.size();
  }
  std::vector<std::string> Whats() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& i : items_) out.push_back(i.what);
    return out;
  }

 private:
  void Add(Outcome o) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      items_.push_back(std::move(o));
    }
    waiter_.Notify();
  }

  std::mutex mutex_;
  std::vector<Outcome> items_;
  Waiter waiter_;
};

// A server transport over an accepted local socket, with the raw client end
// in the test's hands and the poll loop on its own thread.
class AsyncTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(listener_->Listen(address_, 5), 0);
    peer_ = std::make_shared<LocalSocket>();
    ASSERT_EQ(peer_->Connect(address_), 0);  // blocking, for raw bytes
    server_socket_ = std::make_shared<LocalSocket>();
    ASSERT_EQ(listener_->Accept(server_socket_), 0);
    transport_ = CreateAsyncServerTransport(server_socket_, manager_);
  }
  void TearDown() override {
    manager_->Stop();
    loop_.reset();
  }
  void StartLoop() { loop_ = std::make_unique<LoopThread>(manager_); }

  void PeerWrite(const std::string& bytes) {
    ASSERT_EQ(write(peer_->get_fd(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  // Reads until n bytes or the end of data.
  std::string PeerRead(std::size_t n) {
    std::string out(n, '\0');
    std::size_t got = 0;
    while (got < n) {
      ssize_t r = read(peer_->get_fd(), &out[got], n - got);
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    out.resize(got);
    return out;
  }
  bool PeerSeesEnd() {
    char c;
    return read(peer_->get_fd(), &c, 1) == 0;
  }

  CommonFiles::testing::TempFolder folder_;
  Net_addr<1> address_{folder_ / "server"};
  std::shared_ptr<LocalSocket> listener_ = std::make_shared<LocalSocket>();
  std::shared_ptr<Manager> manager_ = std::make_shared<Manager>();
  std::shared_ptr<LocalSocket> peer_;
  std::shared_ptr<LocalSocket> server_socket_;
  AsyncTransportP transport_;
  Log log_;
  std::unique_ptr<LoopThread> loop_;
};

TEST_F(AsyncTransportTest, PacketsComeOutOnePerReceive) {
  StartLoop();
  // "abc", an empty packet and "hi", in one write.
  PeerWrite(FromHex("00000003616263" "00000000" "000000026869"));
  transport_->AsyncRecv(log_.Recv());
  Outcome first = log_.Wait(1);
  EXPECT_EQ(first.reason, ErrorReason::NoError);
  EXPECT_EQ(first.payload, "abc");

  // Already buffered: delivered inside the call, on this thread.
  transport_->AsyncRecv(log_.Recv());
  ASSERT_EQ(log_.size(), 2u);
  Outcome empty = log_.Wait(2);
  EXPECT_EQ(empty.reason, ErrorReason::NoError);
  EXPECT_EQ(empty.payload, "");
  EXPECT_EQ(empty.thread, std::this_thread::get_id());
  transport_->AsyncRecv(log_.Recv());
  ASSERT_EQ(log_.size(), 3u);
  EXPECT_EQ(log_.Wait(3).payload, "hi");

  // A packet split over two writes is handed out once complete.
  transport_->AsyncRecv(log_.Recv());
  PeerWrite(FromHex("000000"));
  PeerWrite(FromHex("0568656c6c6f"));
  Outcome hello = log_.Wait(4);
  EXPECT_EQ(hello.payload, "hello");
  EXPECT_NE(hello.thread, std::this_thread::get_id());
}

TEST_F(AsyncTransportTest, ReceiveAskedAgainWhileWaitingOnlyReplacesTheCallback) {
  StartLoop();
  PeerWrite(FromHex("000000"));  // part of a header
  Log first;
  transport_->AsyncRecv(first.Recv());
  EXPECT_NO_THROW(transport_->AsyncRecv(log_.Recv()));
  PeerWrite(FromHex("0178"));
  EXPECT_EQ(log_.Wait(1).payload, "x");
  EXPECT_EQ(first.size(), 0u);
}

TEST_F(AsyncTransportTest, SendsCompleteInOrderFramed) {
  StartLoop();
  transport_->AsyncSend(Range("a"), log_.Send("1"));
  transport_->AsyncSend(Range("bc"), log_.Send("2"));
  transport_->AsyncSend(Range(""), log_.Send("3"));
  // Each payload behind its 4-byte big-endian length.
  EXPECT_EQ(PeerRead(15), FromHex("0000000161" "000000026263" "00000000"));
  log_.Wait(3);
  EXPECT_THAT(log_.Whats(), ElementsAre("send 1", "send 2", "send 3"));
  for (std::size_t i = 1; i <= 3; ++i) EXPECT_EQ(log_.Wait(i).reason, ErrorReason::NoError);
}

TEST_F(AsyncTransportTest, KeptBodiesGoOutFromWhereTheyAreAndCompleteOncePerPacket) {
  // The loop starts once everything is queued: the test's changes below come
  // before the loop writes the rest.
  // Sizes that leave the socket's take inside the body, inside the head, or
  // at nothing (queued behind the packet before).
  const struct {
    const char* name;
    std::size_t head;
    std::vector<std::size_t> body;
  } packets[] = {
      {"small head, big body", 20, {700000}},
      {"big head, two body parts", 500000, {300000, 5}},
      {"head alone", 3, {}},
      {"empty body part", 7, {0, 400000}},
  };
  std::vector<std::shared_ptr<std::vector<std::string>>> kept;
  std::string expected;
  char fill = 'a';
  for (const auto& p : packets) {
    const std::string head(p.head, fill++);
    auto body = std::make_shared<std::vector<std::string>>();
    std::vector<ByteRange> parts;
    for (std::size_t size : p.body) body->push_back(std::string(size, fill++));
    for (const auto& part : *body) parts.push_back(Range(part));
    transport_->AsyncSendKept(Range(head), parts.data(), static_cast<int>(parts.size()), body,
                              log_.Send(p.name));
    // Not copied: a change made now, after the call, is what the peer reads
    // (the socket cannot have taken the ends of these bodies yet, and the
    // loop writes the rest only once it runs).
    std::string sent = head;
    for (auto& part : *body) {
      if (part.size() > 300000) part.back() = '!';
      sent += part;
    }
    const auto n = static_cast<std::uint32_t>(sent.size());
    expected += std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                            static_cast<char>(n >> 8), static_cast<char>(n)} +
                sent;
    kept.push_back(body);
  }
  StartLoop();
  EXPECT_EQ(PeerRead(expected.size()), expected);
  log_.Wait(4);
  EXPECT_THAT(log_.Whats(),
              ElementsAre("send small head, big body", "send big head, two body parts",
                          "send head alone", "send empty body part"));
  for (std::size_t i = 1; i <= 4; ++i) EXPECT_EQ(log_.Wait(i).reason, ErrorReason::NoError);
  // Every keeper is let go once its packet is out (just after its callback).
  CommonFiles::testing::PollUntil(
      [&] {
        return std::all_of(kept.begin(), kept.end(),
                           [](const auto& k) { return k.use_count() == 1; });
      },
      "the keepers released");
}

TEST_F(AsyncTransportTest, ShutdownClosesAfterTheLastQueuedPacket) {
  StartLoop();
  // Too big for the socket buffers: both are still pending at Shutdown.
  const std::string one(300000, '1'), two(300000, '2');
  transport_->AsyncSend(Range(one), log_.Send("one"));
  transport_->AsyncSend(Range(two), log_.Send("two"));
  transport_->Shutdown();
  EXPECT_EQ(PeerRead(4 + one.size()), FromHex("000493e0") + one);
  EXPECT_EQ(PeerRead(4 + two.size()), FromHex("000493e0") + two);
  EXPECT_TRUE(PeerSeesEnd());
  EXPECT_EQ(log_.Wait(2).reason, ErrorReason::NoError);
  EXPECT_THAT(log_.Whats(), ElementsAre("send one", "send two"));
}

// Abort does not wait for a peer that reads nothing: the connection closes
// now, the pending sends fail in order, then the waiting receive, and what
// they held leaves the server's budget at once.
TEST_F(AsyncTransportTest, AbortClosesAtOnceAndDropsTheQueue) {
  auto budget = std::make_shared<ServerBudget>(64 * 1024 * 1024);
  transport_ = CreateAsyncServerTransport(
      server_socket_, manager_,
      ServerLimits{CommonFiles::Transport::kMaxPacketLength, 64 * 1024 * 1024, budget});
  StartLoop();
  transport_->AsyncRecv(log_.Recv());
  // Far more than the socket takes while the peer reads nothing.
  const std::string one(4 * 1024 * 1024, '1'), two(1000, '2');
  transport_->AsyncSend(Range(one), log_.Send("one"));
  transport_->AsyncSend(Range(two), log_.Send("two"));
  ASSERT_GT(budget->held.load(), two.size());
  transport_->Abort();
  EXPECT_THAT(log_.Whats(), ElementsAre("send one", "send two", "recv"));
  for (std::size_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(log_.Wait(i).reason, ErrorReason::Failure) << i;
    EXPECT_EQ(log_.Wait(i).text, "The connection was closed") << i;
  }
  EXPECT_EQ(budget->held.load(), 0u);
  EXPECT_LT(server_socket_->get_fd(), 0) << "the descriptor is closed";
  // The peer finds the end after what the socket took of the first answer.
  std::string rest;
  char chunk[65536];
  ssize_t n;
  while ((n = ::read(peer_->get_fd(), chunk, sizeof chunk)) > 0) rest.append(chunk, n);
  EXPECT_EQ(n, 0);
  EXPECT_LT(rest.size(), 4 + one.size());
  transport_->AsyncSend(Range("late"), log_.Send("late"));
  EXPECT_EQ(log_.Wait(4).reason, ErrorReason::Failure);
}

TEST_F(AsyncTransportTest, ShutdownWithNothingPendingClosesAtOnce) {
  transport_->Shutdown();  // never registered with the loop
  EXPECT_TRUE(PeerSeesEnd());
  transport_->AsyncSend(Range("late"), log_.Send("late"));
  EXPECT_EQ(log_.Wait(1).reason, ErrorReason::Failure);
}

TEST_F(AsyncTransportTest, PeerClosingFailsThePendingSendThenTheReceive) {
  StartLoop();
  transport_->AsyncRecv(log_.Recv());
  // Far more than the socket takes while the peer reads nothing.
  const std::string big(8 * 1024 * 1024, 'b');
  transport_->AsyncSend(Range(big), log_.Send("big"));
  ASSERT_EQ(shutdown(peer_->get_fd(), SHUT_WR), 0);
  Outcome send = log_.Wait(1);
  Outcome recv = log_.Wait(2);
  EXPECT_EQ(send.what, "send big");
  EXPECT_EQ(send.reason, ErrorReason::Failure);
  EXPECT_EQ(send.text, "Data EOF");
  EXPECT_EQ(recv.what, "recv");
  EXPECT_EQ(recv.reason, ErrorReason::PeerClosed);
  EXPECT_EQ(recv.text, "");
  EXPECT_EQ(recv.payload, "");
}

TEST_F(AsyncTransportTest, OversizedPacketFailsTheReceiveForGood) {
  StartLoop();
  transport_->AsyncRecv(log_.Recv());
  PeerWrite(FromHex("ffffffff00"));  // announces 4 GiB - 1
  Outcome failed = log_.Wait(1);
  const std::string text =
      "Recv() error : packet of 4294967295 bytes exceeds the limit of 67108864 bytes";
  EXPECT_EQ(failed.reason, ErrorReason::Failure);
  EXPECT_EQ(failed.text, text);
  transport_->AsyncRecv(log_.Recv());  // at once, on this thread
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_.Wait(2).text, text);
}

// A server's own limit on requests lies below the framing's: a request
// announcing more fails the receive before any of its bytes is kept.
TEST_F(AsyncTransportTest, ServerLimitsRefuseARequestAboveTheirPacketLimit) {
  transport_ = CreateAsyncServerTransport(server_socket_, manager_, ServerLimits{1000, 4096, nullptr});
  StartLoop();
  transport_->AsyncRecv(log_.Recv());
  PeerWrite(FromHex("000003e8") + std::string(1000, 'x'));  // at the limit
  EXPECT_EQ(log_.Wait(1).payload, std::string(1000, 'x'));
  transport_->AsyncRecv(log_.Recv());
  PeerWrite(FromHex("000003e9"));  // one byte more, announced only
  const Outcome failed = log_.Wait(2);
  EXPECT_EQ(failed.reason, ErrorReason::Failure);
  EXPECT_EQ(failed.text, "Recv() error : packet of 1001 bytes exceeds the limit of 1000 bytes");
}

// A connection whose unfinished request the spent budget ends gives its
// bytes back at once, not when its transport goes (until then they would
// count against every other connection), and reads nothing more: the rest
// of that request is no packet.
TEST_F(AsyncTransportTest, ARequestEndedByTheBudgetGivesItsBytesBackAtOnce) {
  auto budget = std::make_shared<ServerBudget>(kAsyncReadChunk);
  transport_ = CreateAsyncServerTransport(
      server_socket_, manager_,
      ServerLimits{CommonFiles::Transport::kMaxPacketLength, 4096, budget});
  StartLoop();
  transport_->AsyncRecv(log_.Recv());
  // 1 MiB announced, a third of it sent; its tail would frame as packets.
  PeerWrite(FromHex("00100000") + std::string(3 * kAsyncReadChunk, '\0'));
  const Outcome spent = log_.Wait(1);
  const std::string text = "Recv() error : the server's budget of " +
                           std::to_string(kAsyncReadChunk) + " bytes is spent";
  EXPECT_EQ(spent.text, text);
  EXPECT_EQ(budget->held.load(), 0u);
  EXPECT_GT(budget->peak.load(), std::size_t{kAsyncReadChunk});
  transport_->AsyncRecv(log_.Recv());  // at once, on this thread
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_.Wait(2).text, text);
}

// A peer that sends requests without reading their answers makes the server
// hold at most the limit's worth of answers: its further requests are not
// taken until it reads, and then all of them are answered.
TEST_F(AsyncTransportTest, AnswersNobodyReadsHoldTheRequestsBack) {
  constexpr int kRequests = 200;
  constexpr std::size_t kAnswer = 16 * 1024, kUnsent = 64 * 1024;
  // The smallest send buffer: what the socket takes is no hiding place.
  const int small = 4096;
  ASSERT_EQ(::setsockopt(server_socket_->get_fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  transport_ = CreateAsyncServerTransport(server_socket_, manager_,
                                          ServerLimits{CommonFiles::Transport::kMaxPacketLength,
                                                       kUnsent, nullptr});
  // Every request pipelined before the server reads the first.
  std::string requests;
  for (int i = 0; i < kRequests; ++i) requests += FromHex("00000001") + "r";
  PeerWrite(requests);

  struct Echo : std::enable_shared_from_this<Echo> {
    AsyncTransportP transport;
    std::string answer = std::string(kAnswer, 'a');
    std::atomic<int> handled{0};
    Waiter waiter;
    void Next() {
      // Weakly: the receive still waiting when the test ends must not keep
      // the echo, and with it the transport, alive.
      std::weak_ptr<Echo> weak = shared_from_this();
      transport->AsyncRecv([weak](const TransportError& outcome, ByteRange) {
        const std::shared_ptr<Echo> self = weak.lock();
        if (!self || outcome.IsError()) return;
        ++self->handled;
        self->waiter.Notify();
        self->transport->AsyncSend(Range(self->answer), nullptr);
        self->Next();
      });
    }
  };
  auto echo = std::make_shared<Echo>();
  echo->transport = transport_;
  StartLoop();
  echo->Next();
  echo->waiter.Wait([&] { return echo->handled >= 1; }, "the first request");
  // The requests came in one read and are handed out in one go on the
  // loop's thread; a timer fired after that go has seen where it stopped.
  struct Barrier : Events::Callback {
    Waiter* waiter;
    std::atomic<bool>* fired;
    bool Fire(int, void*) override {
      *fired = true;
      waiter->Notify();
      return false;
    }
  };
  std::atomic<bool> fired{false};
  auto barrier = std::make_shared<Barrier>();
  barrier->waiter = &echo->waiter;
  barrier->fired = &fired;
  manager_->GetEvents().lock()->AddEvent(barrier, 0, nullptr);
  manager_->Wake();
  echo->waiter.Wait([&] { return fired.load(); }, "a loop cycle after the requests");
  const int held_back = echo->handled;
  // The answers taken: what the limit holds, one more that went past it, and
  // what the smallest socket buffer took.
  EXPECT_LE(static_cast<std::size_t>(held_back), kUnsent / kAnswer + 3);

  // The peer reads: every request is answered (a read that waits 30 s for
  // nothing fails the test instead of hanging).
  const timeval limit{30, 0};
  ASSERT_EQ(::setsockopt(peer_->get_fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit), 0);
  const std::string answers = PeerRead(kRequests * (4 + kAnswer));
  EXPECT_EQ(answers.size(), kRequests * (4 + kAnswer));
  EXPECT_EQ(echo->handled, kRequests);
}

// A server's client may stay silent between its requests for as long as it
// likes; a packet that stops coming in half way ends the receive once the
// read time-out has passed.
TEST_F(AsyncTransportTest, ReadTimeoutEndsAStalledPacketOnly) {
  testing::ManualLoopClock clock(1000);
  transport_.reset();
  server_socket_->SetTimeouts(5, -1);
  auto transport = CreateAsyncServerTransport(server_socket_, manager_);
  StartLoop();
  Waiter waiter;
  std::atomic<int> cycles{0};
  struct Mark : Events::Callback {
    Mark(std::atomic<int>& n, Waiter& w) : count(n), waiter(w) {}
    bool Fire(int, void*) override {
      waiter.Notify([this] { ++count; });
      return false;
    }
    std::atomic<int>& count;
    Waiter& waiter;
  };
  // Two more cycles of the loop: the time-outs of the first are acted on.
  const auto two_cycles = [&] {
    for (int i = 0; i < 2; ++i) {
      const int seen = cycles;
      manager_->GetEvents().lock()->AddEvent(std::make_shared<Mark>(cycles, waiter), 0, nullptr);
      waiter.Wait([&] { return cycles > seen; }, "a cycle of the loop");
    }
  };

  transport->AsyncRecv(log_.Recv());
  clock.Set(1005);
  two_cycles();
  EXPECT_EQ(log_.size(), 0u) << "a silent peer between packets is waited for";
  PeerWrite(FromHex("000000026f6b"));
  EXPECT_EQ(log_.Wait(1).payload, "ok");

  transport->AsyncRecv(log_.Recv());
  PeerWrite(FromHex("000000056162"));  // 2 of 5 bytes
  // The loop takes the two bytes and waits for the rest from the clock's
  // reading then: a few moves of the clock past the time-out end it.
  for (int i = 0; i < 3 && log_.size() < 2; ++i) {
    clock.Advance(6);
    two_cycles();
  }
  const Outcome timeout = log_.Wait(2);
  EXPECT_EQ(timeout.what, "recv");
  EXPECT_EQ(timeout.reason, ErrorReason::Timeout);
}

// Clients against an echo server that the loop accepts.
class EchoServer {
 public:
  explicit EchoServer(const std::shared_ptr<Manager>& manager, const Net_addr<1>& address)
      : listener_(std::make_shared<LocalSocket>()) {
    if (listener_->Listen(address, 5) != 0) throw std::runtime_error(listener_->LastErrStr());
    acceptor_ = std::make_unique<Acceptor<LocalSocket>>(
        listener_, manager, [this](std::shared_ptr<LocalSocket> s, std::weak_ptr<IPoller> p) {
          AsyncTransportP t = CreateAsyncServerTransport(s, p);
          {
            std::lock_guard<std::mutex> lock(mutex_);
            connections_.push_back(t);
          }
          Serve(t);
        });
  }
  std::atomic<bool> silent{false};

 private:
  void Serve(const AsyncTransportP& t) {
    std::weak_ptr<CommonFiles::Transport::IAsyncTransport> weak = t;
    t->AsyncRecv([this, weak](const TransportError& e, ByteRange r) {
      auto t = weak.lock();
      if (!t || e.IsError()) return;
      if (!silent) t->AsyncSend(r, [](const TransportError&) {});
      Serve(t);
    });
  }

  std::shared_ptr<LocalSocket> listener_;
  std::unique_ptr<Acceptor<LocalSocket>> acceptor_;
  std::mutex mutex_;
  std::vector<AsyncTransportP> connections_;
};

class AsyncClientTest : public ::testing::Test {
 protected:
  void TearDown() override {
    manager_->Stop();
    loop_.reset();
  }

  CommonFiles::testing::TempFolder folder_;
  Net_addr<1> address_{folder_ / "echo"};
  std::shared_ptr<Manager> manager_ = std::make_shared<Manager>();
  Log log_;
  // Outlives the loop, whose callbacks reach it.
  std::unique_ptr<EchoServer> server_;
  std::unique_ptr<LoopThread> loop_;
};

TEST_F(AsyncClientTest, NobodyListeningFailsEverySendAndReceive) {
  AsyncTransportP client = CreateAsyncClientTransport(address_, manager_, -1);
  client->AsyncSend(Range("x"), log_.Send("first"));
  client->AsyncSend(Range("y"), log_.Send("second"));
  client->AsyncRecv(log_.Recv());
  ASSERT_EQ(log_.size(), 3u);
  for (std::size_t i = 1; i <= 3; ++i) {
    Outcome o = log_.Wait(i);
    EXPECT_EQ(o.reason, ErrorReason::Failure);
    EXPECT_EQ(o.text, "Communication error");
  }
  client->Shutdown();  // nothing to shut down
}

TEST_F(AsyncClientTest, SendsQueuedBeforeAFailedConnectGetItsReason) {
  auto client = std::make_shared<detail::ClientTransport_Libnet>(manager_, address_, -1);
  client->AsyncSend(Range("queued"), log_.Send("queued"));
  EXPECT_EQ(log_.size(), 0u);
  client->Connect();
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_THAT(log_.Wait(1).text, StartsWith("connect(): "));
}

TEST_F(AsyncClientTest, RoundTripsThroughAnEchoServerFromAnotherThread) {
  server_ = std::make_unique<EchoServer>(manager_, address_);
  AsyncTransportP client = CreateAsyncClientTransport(address_, manager_, -1);
  loop_ = std::make_unique<LoopThread>(manager_);

  // Meanwhile another thread keeps asking the loop whether it is busy,
  // which reaches the transports' locks from the other side.
  std::atomic<bool> done{false};
  std::thread asker([&] {
    while (!done) manager_->Busy();
  });
  constexpr int kRounds = 200;
  for (int i = 0; i < kRounds; ++i) {
    const std::string payload = "ping " + std::to_string(i);
    client->AsyncSend(Range(payload), log_.Send(std::to_string(i)));
    client->AsyncRecv(log_.Recv());
    Outcome echo = log_.Wait(2 * i + 2);
    Outcome sent = log_.Wait(2 * i + 1);
    // The send's completion and the echo may come in either order.
    if (echo.what != "recv") std::swap(echo, sent);
    ASSERT_EQ(echo.reason, ErrorReason::NoError);
    ASSERT_EQ(echo.payload, payload);
    ASSERT_EQ(sent.reason, ErrorReason::NoError);
  }
  done = true;
  asker.join();
}

// What one client's sends and receives came to, kept from any thread.
struct Traffic {
  Waiter waiter;
  std::vector<std::string> sent;    // payloads whose send succeeded
  std::vector<std::string> echoed;  // payloads received back
  int completed = 0;                // send callbacks, successful or not
  int failed = 0;

  CommonFiles::Transport::IAsyncTransport::SendCallback Sent(std::string payload) {
    return [this, payload](const TransportError& e) {
      {
        std::lock_guard<std::mutex> lock(waiter.mutex());
        ++completed;
        if (e.IsError())
          ++failed;
        else
          sent.push_back(payload);
      }
      waiter.Notify();
    };
  }
};

// Receives on `client` until a receive fails, each echo re-arming the read.
// The callbacks hold the traffic, never the client.
void ReceiveAll(std::weak_ptr<CommonFiles::Transport::IAsyncTransport> client,
                std::shared_ptr<Traffic> traffic) {
  auto strong = client.lock();
  if (!strong) return;
  strong->AsyncRecv([client, traffic](const TransportError& e, ByteRange r) {
    if (e.IsError()) return;
    {
      std::lock_guard<std::mutex> lock(traffic->waiter.mutex());
      traffic->echoed.emplace_back(r.first, r.second);
    }
    traffic->waiter.Notify();
    ReceiveAll(client, traffic);
  });
}

// A timed event of the loop that sends one packet at every run until it has
// sent `count`: a send made while the loop runs its timer queue, which the
// loop also consults under its own lock before it waits.
class TickSender : public Events::Callback {
 public:
  TickSender(std::weak_ptr<CommonFiles::Transport::IAsyncTransport> client,
             std::shared_ptr<Traffic> traffic, int count)
      : client_(std::move(client)), traffic_(std::move(traffic)), count_(count) {}
  bool Fire(int, void*) override {
    if (auto client = client_.lock()) {
      const std::string payload = "tick " + std::to_string(sent_);
      client->AsyncSend(Range(payload), traffic_->Sent(payload));
    }
    return ++sent_ < count_;
  }

 private:
  std::weak_ptr<CommonFiles::Transport::IAsyncTransport> client_;
  std::shared_ptr<Traffic> traffic_;
  int count_;
  int sent_ = 0;
};

// Several threads and a timed event of the loop send on one client while
// every completed read arms the next; in the second round the client is shut
// down while they send. The locks of the transport, its descriptor, the loop
// and its timer queue meet here in every order the library allows, which
// ThreadSanitizer checks; without it the test still finds lost or garbled
// packets and sends completed twice or never.
TEST_F(AsyncClientTest, SendsFromThreadsAndTheLoopWhileReadsCompleteAndTheClientCloses) {
  server_ = std::make_unique<EchoServer>(manager_, address_);
  loop_ = std::make_unique<LoopThread>(manager_);
  constexpr int kThreads = 4;
  constexpr int kPerThread = 40;
  constexpr int kTicks = 40;
  constexpr int kTotal = kThreads * kPerThread + kTicks;

  for (const bool shut_down_midway : {false, true}) {
    SCOPED_TRACE(shut_down_midway ? "shut down while sending" : "left open while sending");
    AsyncTransportP client = CreateAsyncClientTransport(address_, manager_, -1);
    auto traffic = std::make_shared<Traffic>();
    ReceiveAll(client, traffic);
    manager_->GetEvents().lock()->AddEvent(std::make_shared<TickSender>(client, traffic, kTicks),
                                           0, nullptr);

    std::atomic<int> halves_sent{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
      senders.emplace_back([&, t] {
        for (int i = 0; i < kPerThread; ++i) {
          const std::string payload = "thread " + std::to_string(t) + " packet " +
                                      std::to_string(i);
          client->AsyncSend(Range(payload), traffic->Sent(payload));
          if (i == kPerThread / 2) {
            ++halves_sent;
            traffic->waiter.Notify();
          }
        }
      });
    }
    if (shut_down_midway) {
      traffic->waiter.Wait([&] { return halves_sent.load() == kThreads; },
                           "every sender half-way through its packets");
      client->Shutdown();
    }
    for (auto& sender : senders) sender.join();
    traffic->waiter.Wait([&] { return traffic->completed == kTotal; },
                         "a completion of each of the " + std::to_string(kTotal) + " sends");

    std::unique_lock<std::mutex> lock(traffic->waiter.mutex());
    std::vector<std::string> sent = traffic->sent;
    lock.unlock();
    std::sort(sent.begin(), sent.end());
    if (!shut_down_midway) {
      EXPECT_EQ(traffic->failed, 0);
      traffic->waiter.Wait([&] { return traffic->echoed.size() == sent.size(); },
                           "the echo of every packet sent");
    }
    lock.lock();
    std::vector<std::string> echoed = traffic->echoed;
    lock.unlock();
    std::sort(echoed.begin(), echoed.end());
    // Every packet comes back whole, and only once; after a shutdown some
    // may not come back at all.
    if (shut_down_midway)
      EXPECT_TRUE(std::includes(sent.begin(), sent.end(), echoed.begin(), echoed.end()));
    else
      EXPECT_EQ(echoed, sent);

    if (!shut_down_midway) client->Shutdown();
    // Every send has ended, so the shutdown has closed the descriptor: it is
    // never armed again.
    Log late;
    client->AsyncSend(Range("late"), late.Send("late"));
    EXPECT_EQ(late.Wait(1).reason, ErrorReason::Failure);
  }
}

TEST_F(AsyncClientTest, ClientTimeoutComesFromTheLoopClock) {
  testing::ManualLoopClock clock(1000);
  server_ = std::make_unique<EchoServer>(manager_, address_);
  server_->silent = true;
  AsyncTransportP client = CreateAsyncClientTransport(address_, manager_, 5);
  loop_ = std::make_unique<LoopThread>(manager_);
  client->AsyncSend(Range("unanswered"), log_.Send("sent"));
  EXPECT_EQ(log_.Wait(1).reason, ErrorReason::NoError);
  client->AsyncRecv(log_.Recv());
  clock.Set(1005);
  struct Nothing : Events::Callback {
    bool Fire(int, void*) override { return false; }
  };
  manager_->GetEvents().lock()->AddEvent(std::make_shared<Nothing>(), 0, nullptr);
  EXPECT_EQ(log_.Wait(2).reason, ErrorReason::Timeout);
}

}  // namespace
}  // namespace Net
