#include "libnet/fd_io.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <string>
#include <thread>

#include "common_files/exception.h"
#include "libnet/error.h"
#include "libnet/local_socket.h"

namespace Net {
namespace {

using CommonFiles::Util::GetErrnoMsg;

using ::testing::HasSubstr;

std::string Unread(const MemBuff& b) { return b.Length() ? std::string(b.Get(), b.Length()) : ""; }

// A pipe whose ends are Fd_IO objects.
struct Pipe {
  std::shared_ptr<Fd_IO> in, out;  // read end, write end
  explicit Pipe(bool blocking = true) {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    in = std::make_shared<Fd_IO>(nullptr, -1, -1, fds[0], blocking);
    out = std::make_shared<Fd_IO>(nullptr, -1, -1, fds[1], blocking);
  }
};

// A connected pair of local sockets.
struct Pair {
  std::shared_ptr<LocalSocket> a, b;
  explicit Pair(bool blocking = true) {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    a = std::make_shared<LocalSocket>(nullptr, -1, -1, fds[0], blocking);
    b = std::make_shared<LocalSocket>(nullptr, -1, -1, fds[1], blocking);
  }
};

TEST(FdIoTest, ReadResults) {
  Pipe p(false);
  char buf[16];
  int count = -7;

  // Nothing there on a non-blocking descriptor: retry.
  EXPECT_EQ(p.in->Read(buf, sizeof buf, count), 1);
  EXPECT_EQ(p.in->LastErrno(), EAGAIN);
  EXPECT_EQ(p.in->LastErrStr(), "read(): " + GetErrnoMsg(EAGAIN));

  ASSERT_EQ(write(p.out->get_fd(), "hello", 5), 5);
  EXPECT_EQ(p.in->Read(buf, sizeof buf, count), 0);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(p.in->LastErrno(), 0);  // reset by the successful read

  // Into a shared buffer: appended after what is there.
  MemBuff mb("ab", 2);
  ASSERT_EQ(write(p.out->get_fd(), "cdef", 4), 4);
  EXPECT_EQ(p.in->Read(mb, 3), 0);
  EXPECT_EQ(Unread(mb), "abcde");

  // The writer closes: the rest, then end of data.
  p.out->Close();
  EXPECT_EQ(p.in->Read(mb, 10), 0);
  EXPECT_EQ(p.in->Read(mb, 10), 2);
  EXPECT_EQ(p.in->LastErrStr(), "Data EOF");
  EXPECT_EQ(Unread(mb), "abcdef");

  // No descriptor at all: an error with the system's text.
  Fd_IO none;
  EXPECT_EQ(none.Read(buf, sizeof buf, count), 4);
  EXPECT_EQ(none.LastErrno(), EBADF);
  EXPECT_EQ(none.LastErrStr(), "read(): " + GetErrnoMsg(EBADF));
}

TEST(FdIoTest, WriteReportsShortCountsAndFailures) {
  Pair s(false);
  const std::string big(1 << 22, 'x');  // more than a socket buffer takes
  int count = 0;
  EXPECT_EQ(s.a->Write(big.data(), big.size(), count), 0);
  EXPECT_GT(count, 0);
  EXPECT_LT(count, static_cast<int>(big.size()));
  // Now full: retry.
  EXPECT_EQ(s.a->Write(big.data(), big.size(), count), 1);
  EXPECT_EQ(s.a->LastErrno(), EAGAIN);

  // The peer has gone: the broken-pipe error, and no SIGPIPE (which would
  // end this test program).
  s.b->Close();
  MemBuff mb(std::string("abc"));
  EXPECT_EQ(s.a->Write(mb, count), 4);
  EXPECT_EQ(s.a->LastErrno(), EPIPE);
  EXPECT_EQ(s.a->LastErrStr(), "write(): " + GetErrnoMsg(EPIPE));
  EXPECT_EQ(mb.Length(), 3);  // the buffer is left as it was
}

TEST(FdIoTest, NoSigpipeFromAPipeWithoutReader) {
  Pipe p;
  p.in->Close();
  int count = 0;
  EXPECT_EQ(p.out->Write("x", 1, count), 4);
  EXPECT_EQ(p.out->LastErrno(), EPIPE);
  // Nothing left pending for the thread or the process either.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(FdIoTest, AsyncWriteFinishesThroughPostWrite) {
  Pair s(false);
  int sndbuf = 4096;
  setsockopt(s.a->get_fd(), SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
  std::string payload(300000, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
  MemBuff out(payload);

  bool done = true;
  ASSERT_EQ(s.a->AsyncWrite(out, done), 0);
  ASSERT_FALSE(done);
  EXPECT_TRUE(s.a->WriteProgress());
  EXPECT_THROW(s.a->AsyncWrite(MemBuff(std::string("more")), done), Error);
  int count;
  try {
    s.a->Write("more", 4, count);
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Write operation in progress");
  }

  MemBuff in;
  while (s.a->WriteProgress()) {
    while (s.b->Read(in, 65536) == 0) {
    }
    ASSERT_TRUE(s.a->post_write());
  }
  while (s.b->Read(in, 65536) == 0) {
  }
  EXPECT_FALSE(s.a->post_write());  // nothing pending any more
  EXPECT_EQ(Unread(in), payload);

  // An empty buffer is done at once.
  EXPECT_EQ(s.a->AsyncWrite(MemBuff(), done), 0);
  EXPECT_TRUE(done);
}

TEST(FdIoTest, FailedPostWriteDropsThePendingBytes) {
  Pair s(false);
  MemBuff out(std::string(1 << 22, 'x'));
  bool done = true;
  ASSERT_EQ(s.a->AsyncWrite(out, done), 0);
  ASSERT_FALSE(done);
  s.b->Close();
  EXPECT_FALSE(s.a->post_write());
  EXPECT_FALSE(s.a->WriteProgress());
  EXPECT_EQ(s.a->LastErrStr(), "write():" + GetErrnoMsg(EPIPE));
  // Writing is possible again (and fails plainly).
  int count;
  EXPECT_EQ(s.a->Write("x", 1, count), 4);
}

TEST(FdIoTest, PollResults) {
  Pair s;
  EXPECT_EQ(s.a->Poll(PollMask::Read, 0), 3);  // nothing to read: time-out
  EXPECT_EQ(s.a->Poll(PollMask::Write, 0), 0);
  EXPECT_EQ(s.a->Poll(PollMask::ReadWrite, -1), 0);
  ASSERT_EQ(write(s.b->get_fd(), "x", 1), 1);
  EXPECT_EQ(s.a->Poll(PollMask::Read, -1), 0);

  // A peer that has gone: the wait ends, the write tells why.
  s.a->Close();
  EXPECT_EQ(s.b->Poll(PollMask::Write, -1), 0);
  int count;
  EXPECT_EQ(s.b->Write("x", 1, count), 4);
  EXPECT_EQ(s.b->LastErrno(), EPIPE);

  // A closed descriptor fails instead of waiting for nothing forever.
  EXPECT_EQ(s.a->Poll(PollMask::Read, -1), 4);
  EXPECT_EQ(s.a->LastErrno(), EBADF);
  EXPECT_EQ(s.a->LastErrStr(), GetErrnoMsg(EBADF));
}

TEST(FdIoTest, ModesAndClose) {
  Pipe p(true);
  const int fd = p.in->get_fd();
  EXPECT_FALSE(fcntl(fd, F_GETFL) & O_NONBLOCK);
  EXPECT_EQ(p.in->Block(false), 0);
  EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
  EXPECT_FALSE(p.in->IsBlocking());
  EXPECT_EQ(p.in->CloseExec(false), 0);
  EXPECT_FALSE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  EXPECT_EQ(p.in->CloseExec(true), 0);
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);

  EXPECT_EQ(p.in->Close(), 0);
  EXPECT_EQ(p.in->get_fd(), -1);
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // really closed
  EXPECT_EQ(p.in->Close(), 0);        // twice: nothing happens

  // Without a descriptor Block records the mode; CloseExec fails.
  Fd_IO none;
  EXPECT_EQ(none.Block(true), 0);
  EXPECT_TRUE(none.IsBlocking());
  EXPECT_EQ(none.CloseExec(true), 4);
  EXPECT_EQ(none.LastErrStr(), "fcntl():" + GetErrnoMsg(EBADF));

  // The constructor applies the mode to a descriptor it is given.
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  Fd_IO nonblocking(nullptr, 5, 7, fds[0], false);
  EXPECT_TRUE(fcntl(fds[0], F_GETFL) & O_NONBLOCK);
  EXPECT_EQ(nonblocking.get_read_timeout(), 5);
  EXPECT_EQ(nonblocking.get_write_timeout(), 7);
  close(fds[1]);
}

// The state letter of a thread of this process, from /proc.
char ThreadState(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  auto close_paren = line.rfind(')');
  return close_paren == std::string::npos || close_paren + 2 >= line.size() ? '?'
                                                                            : line[close_paren + 2];
}

std::atomic<int> g_signals{0};
void CountSignal(int) { ++g_signals; }

TEST(FdIoTest, ReadInterruptedBySignalGoesOn) {
  // A handler installed without SA_RESTART: the kernel returns EINTR.
  struct sigaction action {}, previous{};
  action.sa_handler = CountSignal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

  Pipe p(true);
  std::atomic<pid_t> tid{0};
  int result = -1, count = 0;
  char buf[8] = {};
  std::thread reader([&] {
    tid = static_cast<pid_t>(syscall(SYS_gettid));
    result = p.in->Read(buf, sizeof buf, count);
  });
  while (tid == 0 || ThreadState(tid) != 'S') std::this_thread::yield();
  pthread_kill(reader.native_handle(), SIGUSR1);
  while (g_signals == 0) std::this_thread::yield();
  ASSERT_EQ(write(p.out->get_fd(), "ok", 2), 2);
  reader.join();
  sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_EQ(result, 0);
  EXPECT_EQ(std::string(buf, count), "ok");
}

TEST(FdIoTest, CheckedFdIo) {
  auto io = std::make_shared<Fd_IO>();
  EXPECT_EQ(checked_Fd_IO(std::weak_ptr<Fd>(io)), io.get());
  std::weak_ptr<Fd> expired;
  {
    auto gone = std::make_shared<Fd_IO>();
    expired = gone;
  }
  try {
    checked_Fd_IO(expired);
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Cannot convert fd into Fd_IO");
  }
}

}  // namespace
}  // namespace Net
