#include "libnet/sync_transport.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common_files/exception.h"
#include "common_files/transport/limits.h"
#include "libnet/detail/syscall.h"
#include "libnet/error.h"
#include "libnet/limits.h"
#include "libnet/local_socket.h"
#include "libnet/request_deadline.h"
#include "common_files/testing/bounded_wait.h"
#include "common_files/testing/temp_folder.h"

namespace Net {
namespace {

using CommonFiles::Util::GetErrnoMsg;

using CommonFiles::Transport::ByteRange;
using CommonFiles::Transport::SyncTransportP;
using ::testing::HasSubstr;
using ::testing::StartsWith;

void Send(const SyncTransportP& t, const std::string& payload) {
  auto p = reinterpret_cast<unsigned char const*>(payload.data());
  t->Send({p, p + payload.size()});
}

std::string Recv(const SyncTransportP& t) {
  ByteRange r = t->Recv();
  return std::string(r.first, r.second);
}

void WriteRaw(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::string ReadRaw(int fd, std::size_t n) {
  std::string out(n, '\0');
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, &out[got], n - got);
    if (r <= 0) break;
    got += r;
  }
  out.resize(got);
  return out;
}

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 31 + 7);
  return s;
}

// Stands in for a socket that delivers and takes only a few bytes per call,
// as a busy connection or a signal may make it, and counts the calls.
class TricklingSocket : public LocalSocket {
 public:
  TricklingSocket(int fd, unsigned int max_read, unsigned int max_write)
      : LocalSocket(nullptr, -1, -1, fd, true), max_read_(max_read), max_write_(max_write) {}
  int reads = 0;
  int writes = 0;
  int fail_after_writes = -1;  // writes that succeed before one fails with EIO

 protected:
  ssize_t read_data(char* buffer, unsigned int n) override {
    ++reads;
    return LocalSocket::read_data(buffer, std::min(n, max_read_));
  }
  ssize_t write_data(const char* data, unsigned int n) override {
    if (writes++ == fail_after_writes) {
      errno = EIO;
      return -1;
    }
    return LocalSocket::write_data(data, std::min(n, max_write_));
  }
  // A gathered write takes the same few bytes, from its first pieces.
  ssize_t writev_data(const iovec* vectors, int count) override {
    if (writes++ == fail_after_writes) {
      errno = EIO;
      return -1;
    }
    std::vector<iovec> taken;
    std::size_t left = max_write_;
    for (int i = 0; i < count && left > 0; ++i) {
      const std::size_t length = std::min(vectors[i].iov_len, left);
      taken.push_back({vectors[i].iov_base, length});
      left -= length;
    }
    return LocalSocket::writev_data(taken.data(), static_cast<int>(taken.size()));
  }

 private:
  unsigned int max_read_, max_write_;
};

// A connected socket pair: `near` for the transport under test, `far` for
// raw bytes.
class SyncTransportPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    near_fd_ = fds[0];
    far_ = fds[1];
  }
  void TearDown() override {
    if (far_ >= 0) close(far_);
  }
  void CloseFar() {
    close(far_);
    far_ = -1;
  }

  int near_fd_ = -1;
  int far_ = -1;
};

TEST_F(SyncTransportPairTest, PacketArrivingInPiecesIsReturnedWhole) {
  auto socket = std::make_shared<TricklingSocket>(near_fd_, 1, 1 << 20);
  auto t = CreateSyncServerTransport(socket);
  // "hello" framed as 00 00 00 05 68 65 6c 6c 6f, then an empty packet.
  WriteRaw(far_, std::string("\x00\x00\x00\x05hello\x00\x00\x00\x00", 13));
  EXPECT_EQ(Recv(t), "hello");
  EXPECT_EQ(socket->reads, 9);  // one byte per read until 4 + 5 are there
  EXPECT_EQ(Recv(t), "");
}

TEST_F(SyncTransportPairTest, BigPacketsKeptByTheCallerStayWhileMoreArrive) {
  auto t =
      CreateSyncServerTransport(std::make_shared<LocalSocket>(nullptr, -1, -1, near_fd_, true));
  const std::string first = Pattern(kSyncReadChunk + 10);
  const std::string second(kSyncReadChunk * 3, 'b');
  const std::string small = "small";
  std::thread writer([&] {
    for (const std::string* p : {&first, &second, &small, &first}) {
      const auto n = static_cast<std::uint32_t>(p->size());
      WriteRaw(far_, std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                                 static_cast<char>(n >> 8), static_cast<char>(n)} +
                         *p);
    }
  });
  std::shared_ptr<const void> keep_first, keep_second, keep_small, keep_again;
  const ByteRange a = t->RecvKept(keep_first);
  ASSERT_TRUE(keep_first);
  const ByteRange b = t->RecvKept(keep_second);
  ASSERT_TRUE(keep_second);
  // A small packet is the caller's to copy: it pins no buffer.
  const ByteRange c = t->RecvKept(keep_small);
  EXPECT_FALSE(keep_small);
  EXPECT_EQ(std::string(c.first, c.second), small);
  keep_second.reset();
  const ByteRange d = t->RecvKept(keep_again);
  writer.join();
  EXPECT_EQ(std::string(a.first, a.second), first);
  EXPECT_EQ(std::string(d.first, d.second), first);
  (void)b;
}

TEST_F(SyncTransportPairTest, PacketsArrivingTogetherComeOutOneAtATime) {
  auto socket = std::make_shared<TricklingSocket>(near_fd_, 1 << 20, 1 << 20);
  auto t = CreateSyncServerTransport(socket);
  WriteRaw(far_, std::string("\x00\x00\x00\x03one\x00\x00\x00\x03two\x00\x00\x00\x05three", 23));
  CloseFar();
  EXPECT_EQ(Recv(t), "one");
  EXPECT_EQ(socket->reads, 1);
  EXPECT_EQ(Recv(t), "two");
  EXPECT_EQ(Recv(t), "three");
  EXPECT_EQ(socket->reads, 1);  // the later packets came from the buffer
  try {
    Recv(t);
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Recv() error : Data EOF");
  }
}

TEST_F(SyncTransportPairTest, PeerClosingMidPacket) {
  auto t =
      CreateSyncServerTransport(std::make_shared<LocalSocket>(nullptr, -1, -1, near_fd_, true));
  WriteRaw(far_, std::string("\x00\x00\x00\x05he", 6));
  CloseFar();
  try {
    Recv(t);
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Recv() error : Data EOF");
  }
}

TEST_F(SyncTransportPairTest, ShortWritesAreCompleted) {
  auto socket = std::make_shared<TricklingSocket>(near_fd_, 1 << 20, 3);
  auto t = CreateSyncServerTransport(socket);
  Send(t, "hello world");
  EXPECT_EQ(socket->writes, 5);  // 15 framed bytes, 3 at a time
  // 00 00 00 0b and the payload, all of it.
  EXPECT_EQ(ReadRaw(far_, 15), std::string("\x00\x00\x00\x0bhello world", 15));
}

TEST_F(SyncTransportPairTest, WriteFailingMidPacketIsReported) {
  auto socket = std::make_shared<TricklingSocket>(near_fd_, 1 << 20, 3);
  socket->fail_after_writes = 2;
  auto t = CreateSyncServerTransport(socket);
  try {
    Send(t, "hello world");
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Send error : write(): " + GetErrnoMsg(EIO));
    EXPECT_EQ(e.ErrorNumber(), EIO);
  }
}

TEST_F(SyncTransportPairTest, SendToAPeerThatHasGone) {
  auto t =
      CreateSyncServerTransport(std::make_shared<LocalSocket>(nullptr, -1, -1, near_fd_, true));
  CloseFar();
  try {
    Send(t, "x");  // no SIGPIPE
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Send error : write(): " + GetErrnoMsg(EPIPE));
  }
}

TEST_F(SyncTransportPairTest, PacketAboveTheLimitFailsTheConnection) {
  auto socket = std::make_shared<TricklingSocket>(near_fd_, 1 << 20, 1 << 20);
  auto t = CreateSyncServerTransport(socket);
  // 04 00 00 01: one byte more than 64 MiB is announced.
  WriteRaw(far_, std::string("\x04\x00\x00\x01", 4) + std::string(100, 'x'));
  CloseFar();  // were the length trusted, the read would end in "Data EOF"
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      Recv(t);
      FAIL() << "no exception";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(),
                   "Recv() error : packet of 67108865 bytes exceeds the limit of 67108864 bytes");
    }
  }
  EXPECT_EQ(socket->reads, 1);  // nothing more was read for it
}

TEST_F(SyncTransportPairTest, PayloadAboveTheLimitIsNotSent) {
  auto t =
      CreateSyncServerTransport(std::make_shared<LocalSocket>(nullptr, -1, -1, near_fd_, true));
  std::vector<unsigned char> big(CommonFiles::Transport::kMaxPacketLength + 1);
  try {
    t->Send({big.data(), big.data() + big.size()});
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 "Send error : packet of 67108865 bytes exceeds the limit of 67108864 bytes");
  }
  Send(t, "ok");  // the connection is still usable
  EXPECT_EQ(ReadRaw(far_, 6), std::string("\x00\x00\x00\x02ok", 6));
}

TEST_F(SyncTransportPairTest, TransportMakesItsSocketBlocking) {
  auto socket = std::make_shared<LocalSocket>(nullptr, -1, -1, near_fd_, false);
  ASSERT_TRUE(fcntl(near_fd_, F_GETFL) & O_NONBLOCK);
  auto t = CreateSyncServerTransport(socket);
  EXPECT_FALSE(fcntl(near_fd_, F_GETFL) & O_NONBLOCK);
  EXPECT_THROW(CreateSyncServerTransport(nullptr), Error);
}

// A peer that stops answering (stopped, hung, flooded): each call fails once
// its deadline has passed, with ETIMEDOUT and a text that says so, and the
// connection stays usable for the next call.
TEST_F(SyncTransportPairTest, ADeadlineBoundsEachCall) {
  auto socket = std::make_shared<LocalSocket>(nullptr, -1, -1, near_fd_, false);
  auto t = CreateSyncServerTransport(socket, std::chrono::milliseconds(100));
  // The socket's own time-outs keep the deadline: its reads and writes block.
  EXPECT_FALSE(fcntl(near_fd_, F_GETFL) & O_NONBLOCK);
  try {
    t->Recv();
    FAIL() << "answered";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Recv() error : no answer within 100 ms");
    EXPECT_EQ(e.ErrorNumber(), ETIMEDOUT);
  }
  // Half a packet is no answer either.
  WriteRaw(far_, std::string("\x00\x00\x00\x05" "ab", 6));
  EXPECT_THROW(t->Recv(), Error);
  WriteRaw(far_, "cde");
  EXPECT_EQ(Recv(t), "abcde");

  // A packet the peer does not take.
  const std::string big(8 * 1024 * 1024, 'x');
  try {
    Send(t, big);
    FAIL() << "sent to a peer that reads nothing";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Send() error : the peer took no more within 100 ms");
    EXPECT_EQ(e.ErrorNumber(), ETIMEDOUT);
  }
}

// A wait under the thread's patience goes on past the deadline while the
// probe says the peer is at work, and ends at the first deadline the probe
// does not vouch for, or once the cancel flag is raised. The probe runs
// with the patience suspended: its own waits have the plain deadline.
TEST_F(SyncTransportPairTest, PatienceWaitsWhileThePeerWorks) {
  auto socket = std::make_shared<LocalSocket>(nullptr, -1, -1, near_fd_, false);
  auto t = CreateSyncServerTransport(socket, std::chrono::milliseconds(30));
  std::atomic<bool> cancel{false};
  int probes = 0;
  bool nested_patience = true;
  const auto answer_after = [&](int probes_before_answer) {
    return [&, probes_before_answer] {
      nested_patience = PatienceLetsWait();
      if (++probes == probes_before_answer) WriteRaw(far_, std::string("\x00\x00\x00\x02" "ok", 6));
      return true;
    };
  };
  {
    // Three deadlines pass before the answer: each probe vouches.
    ScopedPatience patience(answer_after(3));
    EXPECT_EQ(Recv(t), "ok");
    EXPECT_EQ(probes, 3);
    EXPECT_FALSE(nested_patience) << "the probe's own waits were patient";
  }
  const struct {
    const char* name;
    std::function<bool()> probe;
    bool raise_cancel;
    int error;
    int probes;
  } cases[] = {
      {"the peer does not vouch", [&] { return ++probes, false; }, false, ETIMEDOUT, 1},
      {"the probe fails", [&]() -> bool { ++probes; throw Error("gone"); }, false, ETIMEDOUT, 1},
      {"cancelled", [&] { return ++probes, cancel.store(true), true; }, true, EINTR, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    probes = 0;
    cancel = false;
    ScopedPatience patience(c.probe, &cancel);
    try {
      t->Recv();
      ADD_FAILURE() << "answered";
    } catch (const Error& e) {
      EXPECT_EQ(e.ErrorNumber(), c.error) << e.what();
    }
    EXPECT_EQ(probes, c.probes);
  }
  // Without patience the deadline ends the wait, and no probe is asked.
  probes = 0;
  EXPECT_THROW(t->Recv(), Error);
  EXPECT_FALSE(PatienceLetsWait());
}

// Reads of another thread of this process, from /proc.
char ThreadState(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}
long VoluntarySwitches(pid_t tid) {
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

// The system call a thread of this process is asleep in, by number, from
// /proc (-1 when it runs or cannot be told).
long BlockedIn(pid_t tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return file >> number ? number : -1;
}

// The wake-up that a receive waiting in read costs: a client asleep in its
// read for the answer is woken when the server takes the request (the
// kernel reports write space on the queue the reader sleeps on) and goes to
// sleep again. With other processors to run on, the transport accepts it
// (it measured cheaper than a poll before every read); on one processor,
// where the woken reader preempts the server, it waits in poll, which only
// input wakes. Each case: the client makes its transport on its own thread
// (the one it runs on decides), sends and waits; the server side takes the
// request, then answers, and the answer arrives whole.
class SyncTransportWaitTest : public SyncTransportPairTest,
                              public ::testing::WithParamInterface<bool> {};

TEST_P(SyncTransportWaitTest, AReaderAsleepIsWokenWhenThePeerTakesTheRequestUnlessOnOneProcessor) {
  const bool one_processor = GetParam();
  if (!one_processor && detail::on_one_processor())
    GTEST_SKIP() << "this test runs on one processor only";
  auto socket = std::make_shared<LocalSocket>(nullptr, -1, -1, near_fd_, false);
  std::atomic<pid_t> client_tid{0};
  std::string answer;
  std::thread client([&] {
    if (one_processor) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(static_cast<unsigned>(::sched_getcpu()), &one);
      ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    }
    auto t = CreateSyncServerTransport(socket, std::chrono::seconds(30));
    client_tid = static_cast<pid_t>(::syscall(SYS_gettid));
    Send(t, "request");
    answer = Recv(t);
  });
  // A wait that gives up throws: the client, asleep in its wait, is let go
  // and joined before what it uses goes.
  struct EndClient {
    std::thread& thread;
    int peer;
    ~EndClient() {
      if (!thread.joinable()) return;
      ::shutdown(peer, SHUT_RDWR);
      thread.join();
    }
  } end_client{client, far_};
  CommonFiles::testing::PollUntil(
      [&] {
        pollfd ready{far_, POLLIN, 0};
        return client_tid != 0 && ::poll(&ready, 1, 0) == 1 && ThreadState(client_tid) == 'S' &&
               BlockedIn(client_tid) >= 0;
      },
      "the client asleep with its request sent");
  const long asleep = VoluntarySwitches(client_tid);
  const long waits_in = BlockedIn(client_tid);
  EXPECT_EQ(ReadRaw(far_, 4 + 7), std::string("\x00\x00\x00\x07request", 11));
  if (one_processor) {
    // Asleep in poll for input, which the kernel's report of write space
    // does not wake.
    EXPECT_TRUE(waits_in == SYS_poll || waits_in == SYS_ppoll) << "asleep in call " << waits_in;
  } else {
    EXPECT_EQ(waits_in, SYS_read);
    CommonFiles::testing::PollUntil(
        [&] { return VoluntarySwitches(client_tid) > asleep && ThreadState(client_tid) == 'S'; },
        "the client woken by the request's reading, and asleep again");
  }
  WriteRaw(far_, std::string("\x00\x00\x00\x06" "answer", 10));
  client.join();
  EXPECT_EQ(answer, "answer");
}

INSTANTIATE_TEST_SUITE_P(Processors, SyncTransportWaitTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "OneProcessor" : "Several";
                         });

class SyncTransportSocketTest : public ::testing::Test {
 protected:
  CommonFiles::testing::TempFolder dir_;
};

TEST_F(SyncTransportSocketTest, ConnectionErrors) {
  try {
    CreateSyncClientTransport(Net_addr<1>(dir_ / "nobody"), -1);
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Connection error : connect(): No such file or directory");
    EXPECT_EQ(e.ErrorNumber(), ENOENT);
  }
  {
    LocalSocket gone;
    ASSERT_EQ(gone.Listen(Net_addr<1>(dir_ / "gone"), 5), 0);
  }
  try {
    CreateSyncClientTransport(Net_addr<1>(dir_ / "gone"), -1);
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Connection error : connect(): " + GetErrnoMsg(ECONNREFUSED));
  }
}

TEST_F(SyncTransportSocketTest, RoundTripBetweenTwoThreads) {
  const Net_addr<1> address(dir_ / "echo");
  LocalSocket listener(nullptr, -1, -1, -1, true);
  ASSERT_EQ(listener.Listen(address, 5), 0) << listener.LastErrStr();

  // Echoes every packet until "bye"; a raw client connects second.
  std::string server_error;
  std::vector<std::string> raw_packets;
  std::thread server([&] {
    try {
      auto accepted = std::make_shared<LocalSocket>();
      if (listener.Accept(accepted) != 0) throw Error(listener.LastErrStr());
      auto t = CreateSyncServerTransport(accepted);
      for (;;) {
        std::string packet = Recv(t);
        if (packet == "bye") break;
        Send(t, packet);
      }
      auto raw = std::make_shared<LocalSocket>();
      if (listener.Accept(raw) != 0) throw Error(listener.LastErrStr());
      auto rt = CreateSyncServerTransport(raw);
      raw_packets.push_back(Recv(rt));
      raw_packets.push_back(Recv(rt));
      raw_packets.push_back(Recv(rt));
    } catch (const std::exception& e) {
      server_error = e.what();
    }
  });

  {
    auto client = CreateSyncClientTransport(address, -1);
    for (std::size_t size : {0, 3, 1023, 1024, 1025, 100000, 300000}) {
      const std::string payload = Pattern(size);
      Send(client, payload);
      EXPECT_EQ(Recv(client), payload) << size;
    }
    // Several requests before the first answer is read.
    Send(client, "a");
    Send(client, "bb");
    Send(client, "");
    EXPECT_EQ(Recv(client), "a");
    EXPECT_EQ(Recv(client), "bb");
    EXPECT_EQ(Recv(client), "");
    Send(client, "bye");
  }
  {
    // One packet written in pieces, then two packets in one write.
    LocalSocket raw;
    ASSERT_EQ(raw.Connect(address), 0) << raw.LastErrStr();
    WriteRaw(raw.get_fd(), std::string("\x00\x00", 2));
    WriteRaw(raw.get_fd(), std::string("\x00\x05spl", 5));
    WriteRaw(raw.get_fd(), "it");
    WriteRaw(raw.get_fd(), std::string("\x00\x00\x00\x01x\x00\x00\x00\x02yz", 11));
    server.join();
  }
  EXPECT_EQ(server_error, "");
  EXPECT_EQ(raw_packets, (std::vector<std::string>{"split", "x", "yz"}));
}

}  // namespace
}  // namespace Net
