/*
 * Runs real sockets in a temporary folder and checks result codes, error texts and the state of
 * the descriptors. Most tests listen on a path, connect to it from the same process and accept the
 * connection, which works in one thread because a connection waits in the listener's backlog until
 * it is accepted. The test of supplementary groups forks instead, since the groups belong to a
 * whole process.
 */
#include "libnet/local_socket.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "common_files/exception.h"
#include "libnet/error.h"
#include "common_files/testing/temp_folder.h"

namespace Net {
namespace {

using CommonFiles::Util::GetErrnoMsg;

using ::testing::StartsWith;

// Each test has a folder of its own, so short socket names cannot collide between tests. The two
// flag helpers ask the kernel through fcntl, which lets a test compare the descriptor's real mode
// with what IsBlocking() says.
class LocalSocketTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) { return dir_ / name; }
  bool NonBlocking(Fd_IO& s) { return fcntl(s.get_fd(), F_GETFL) & O_NONBLOCK; }
  // Close-on-exec is a flag of the descriptor, read with F_GETFD; the non-blocking mode is a
  // status flag, read with F_GETFL.
  bool CloseOnExec(Fd_IO& s) { return fcntl(s.get_fd(), F_GETFD) & FD_CLOEXEC; }

  CommonFiles::testing::TempFolder dir_;
};

TEST_F(LocalSocketTest, ConnectWhereNobodyListens) {
  LocalSocket s;
  EXPECT_EQ(s.Connect(Net_addr<1>(Path("none"))), 4);
  EXPECT_EQ(s.LastErrStr(), "connect(): No such file or directory");
  EXPECT_EQ(s.LastErrno(), ENOENT);
  EXPECT_EQ(s.get_fd(), -1);

  // A socket file whose listener has gone: refused.
  {
    // Closing the listener leaves its socket file behind. That is why the error below is a refused
    // connection and not a missing file.
    LocalSocket gone;
    ASSERT_EQ(gone.Listen(Net_addr<1>(Path("gone")), 5), 0);
  }
  EXPECT_EQ(s.Connect(Net_addr<1>(Path("gone"))), 4);
  EXPECT_EQ(s.LastErrStr(), "connect(): " + GetErrnoMsg(ECONNREFUSED));
  EXPECT_EQ(s.get_fd(), -1);
}

TEST_F(LocalSocketTest, ListenOnAPathInUse) {
  LocalSocket first, second;
  const std::string path = Path("busy");
  ASSERT_EQ(first.Listen(Net_addr<1>(path), 5), 0);
  // The first listener's file already holds the name, so the bind fails. The failed socket must
  // name the path in its text, keep the errno and be left without a descriptor.
  EXPECT_EQ(second.Listen(Net_addr<1>(path), 5), 4);
  EXPECT_EQ(second.LastErrStr(),
            "Cannot bind to address " + path + " : " + GetErrnoMsg(EADDRINUSE));
  EXPECT_EQ(second.LastErrno(), EADDRINUSE);
  EXPECT_EQ(second.get_fd(), -1);
}

TEST_F(LocalSocketTest, AcceptedSocketsFollowTheListenersMode) {
  for (bool blocking : {false, true}) {
    // Each round needs its own name: the file of the first round's listener is still there in the
    // second, and binding to it again would fail.
    const std::string path = Path(blocking ? "b" : "nb");
    LocalSocket listener(nullptr, -1, -1, -1, blocking);
    ASSERT_EQ(listener.Listen(Net_addr<1>(path), 100), 0) << listener.LastErrStr();
    EXPECT_EQ(NonBlocking(listener), !blocking);
    EXPECT_TRUE(CloseOnExec(listener));  // not inherited by programs started later

    LocalSocket client;
    ASSERT_EQ(client.Connect(Net_addr<1>(path)), 0) << client.LastErrStr();
    EXPECT_FALSE(NonBlocking(client));  // connecting always blocks
    EXPECT_TRUE(client.IsBlocking());
    EXPECT_TRUE(CloseOnExec(client));

    auto accepted = std::make_shared<LocalSocket>();
    ASSERT_EQ(listener.Accept(accepted), 0) << listener.LastErrStr();
    EXPECT_EQ(NonBlocking(*accepted), !blocking);
    EXPECT_EQ(accepted->IsBlocking(), blocking);
    EXPECT_TRUE(CloseOnExec(*accepted));

    int count;
    ASSERT_EQ(client.Write("ping", 4, count), 0);
    char buf[8];
    // In the non-blocking round a read with nothing to take would not wait, so the test first
    // waits until there is something to read.
    ASSERT_EQ(accepted->Poll(PollMask::Read, -1), 0);
    ASSERT_EQ(accepted->Read(buf, sizeof buf, count), 0);
    EXPECT_EQ(std::string(buf, count), "ping");

    // Each is made in its mode without a mode change of its own; a change
    // asked for afterwards still reaches the descriptor, both ways.
    ASSERT_EQ(accepted->Block(!blocking), 0);
    EXPECT_EQ(NonBlocking(*accepted), blocking);
    ASSERT_EQ(accepted->Block(blocking), 0);
    EXPECT_EQ(NonBlocking(*accepted), !blocking);
    ASSERT_EQ(client.Block(false), 0);
    EXPECT_TRUE(NonBlocking(client));
    // A new connection of the same object blocks again.
    ASSERT_EQ(client.Connect(Net_addr<1>(path)), 0) << client.LastErrStr();
    EXPECT_FALSE(NonBlocking(client));
    EXPECT_TRUE(client.IsBlocking());
    ASSERT_EQ(client.Block(false), 0);
    EXPECT_TRUE(NonBlocking(client));
  }
}

TEST_F(LocalSocketTest, AcceptWithoutListening) {
  LocalSocket s;
  // This socket never had a descriptor, so the text shows the number -1 and carries no system
  // error.
  EXPECT_EQ(s.Accept(std::make_shared<LocalSocket>()), 4);
  EXPECT_EQ(s.LastErrStr(), "accept() cannot accept socket=-1");

  // A non-blocking listener with nobody waiting.
  LocalSocket listener;
  ASSERT_EQ(listener.Listen(Net_addr<1>(Path("idle")), 5), 0);
  auto client = std::make_shared<LocalSocket>();
  // The listener does not block, so the call comes back at once with EAGAIN, and the client object
  // must not have been given a descriptor.
  EXPECT_EQ(listener.Accept(client), 4);
  EXPECT_EQ(listener.LastErrStr(), "accept():" + GetErrnoMsg(EAGAIN));
  EXPECT_EQ(client->get_fd(), -1);
}

// On Linux the path field of a socket address has 108 bytes, so a path of this length fills it
// with no room for a terminating zero. Listening, connecting and reading the name back must all
// keep the last byte.
TEST_F(LocalSocketTest, PathOfExactly108Bytes) {
  std::string path = dir_.path() + "/";
  // Keeps the unsigned subtraction below from wrapping and leaves at least 9 characters for the
  // file name: a prefix of 99 bytes gets 9, one of 20 gets 88.
  ASSERT_LT(path.size(), 100u) << "temporary folder path too long for this test";
  path += std::string(108 - path.size(), 's');
  ASSERT_EQ(path.size(), 108u);

  LocalSocket listener;
  ASSERT_EQ(listener.Listen(Net_addr<1>(path), 5), 0) << listener.LastErrStr();
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0);  // all 108 bytes named the file
  EXPECT_TRUE(S_ISSOCK(st.st_mode));

  LocalSocket client;
  ASSERT_EQ(client.Connect(Net_addr<1>(path)), 0) << client.LastErrStr();
  Net_addr<1> bound;
  ASSERT_EQ(listener.SockName(bound), 0);
  EXPECT_EQ(bound.path(), path);
}

TEST_F(LocalSocketTest, PeerCredentialsNameTheOtherProcess) {
  LocalSocket listener(nullptr, -1, -1, -1, true);
  ASSERT_EQ(listener.Listen(Net_addr<1>(Path("cred")), 5), 0);
  LocalSocket client;
  ASSERT_EQ(client.Connect(Net_addr<1>(Path("cred"))), 0);
  auto accepted = std::make_shared<LocalSocket>();
  ASSERT_EQ(listener.Accept(accepted), 0);

  // Both ends belong to this process, so the connecting side and the accepted side must report the
  // same ids, although the kernel records them at different moments.
  for (LocalSocket* s : {&client, accepted.get()}) {
    PeerCredentials peer;
    ASSERT_EQ(s->GetPeerCredentials(peer), 0) << s->LastErrStr();
    EXPECT_EQ(peer.pid, getpid());
    EXPECT_EQ(peer.uid, geteuid());
    EXPECT_EQ(peer.gid, getegid());
  }

  LocalSocket unconnected;
  PeerCredentials peer;
  // The descriptor is -1, which the kernel answers with EBADF.
  EXPECT_EQ(unconnected.GetPeerCredentials(peer), 4);
  EXPECT_EQ(unconnected.LastErrStr(), "getsockopt(): " + GetErrnoMsg(EBADF));
}

// The supplementary groups of the connecting process, however many: as root
// the client takes more than the first guess of room holds.
TEST_F(LocalSocketTest, PeerGroupsAreTheConnectingProcesss) {
  LocalSocket listener(nullptr, -1, -1, -1, true);
  ASSERT_EQ(listener.Listen(Net_addr<1>(Path("groups")), 5), 0);
  std::vector<gid_t> expected;
  if (geteuid() == 0) {
    // 40 groups are more than the 32 that GetPeerGroups first makes room for, so this goes through
    // its second pass. Only root may set such a list.
    for (gid_t group = 40000; group < 40040; ++group) expected.push_back(group);
  } else {
    // The first call, with size 0, only returns the count; the second fills the list. The child
    // inherits these groups through fork.
    expected.resize(static_cast<std::size_t>(getgroups(0, nullptr)));
    expected.resize(static_cast<std::size_t>(getgroups(static_cast<int>(expected.size()), expected.data())));
  }
  // The groups are changed in a child so that the test process keeps its own.
  const pid_t child = fork();
  if (child == 0) {
    // This has to come before Connect, because the kernel records the groups when the connection
    // is made. The exit codes 2 and 3 tell the parent which step failed.
    if (geteuid() == 0 && setgroups(expected.size(), expected.data()) != 0) _exit(2);
    LocalSocket client;
    if (client.Connect(Net_addr<1>(Path("groups"))) != 0) _exit(3);
    char byte;
    (void)!read(client.get_fd(), &byte, 1);  // until the parent has asked
    _exit(0);
  }
  auto accepted = std::make_shared<LocalSocket>();
  ASSERT_EQ(listener.Accept(accepted), 0);
  std::vector<gid_t> groups;
  EXPECT_EQ(accepted->GetPeerGroups(groups), 0) << accepted->LastErrStr();
  // Releases the child from its read, so that waitpid below can return.
  ASSERT_EQ(write(accepted->get_fd(), "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The order of the groups does not matter, so both lists are sorted before they are compared.
  std::sort(groups.begin(), groups.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(groups, expected);

  LocalSocket unconnected;
  // GetPeerGroups sizes the list to 32 entries before it asks, so an empty list shows that the
  // failure path cleared it.
  EXPECT_EQ(unconnected.GetPeerGroups(groups), 4);
  EXPECT_TRUE(groups.empty());
}

TEST_F(LocalSocketTest, SockNameFailure) {
  LocalSocket s;
  Net_addr<1> addr;
  EXPECT_EQ(s.SockName(addr), 4);
  EXPECT_EQ(s.LastErrStr(), "getsockname(): " + GetErrnoMsg(EBADF));
}

TEST_F(LocalSocketTest, WriteToAPeerThatHasGone) {
  LocalSocket listener(nullptr, -1, -1, -1, true);
  ASSERT_EQ(listener.Listen(Net_addr<1>(Path("w")), 5), 0);
  LocalSocket client;
  ASSERT_EQ(client.Connect(Net_addr<1>(Path("w"))), 0);
  {
    auto accepted = std::make_shared<LocalSocket>();
    ASSERT_EQ(listener.Accept(accepted), 0);
  }  // closed here
  int count;
  // By default SIGPIPE would end the whole test program, so merely reaching the next check shows
  // that the signal was not raised.
  EXPECT_EQ(client.Write("x", 1, count), 4);  // and no SIGPIPE
  EXPECT_EQ(client.LastErrStr(), "write(): " + GetErrnoMsg(EPIPE));
}

// One client object fails and then connects once a listener exists. The failed attempt must not
// spoil the next one, and success must clear the errno it left.
TEST_F(LocalSocketTest, ConnectAgainAfterFailure) {
  LocalSocket listener;
  LocalSocket client;
  EXPECT_EQ(client.Connect(Net_addr<1>(Path("later"))), 4);
  ASSERT_EQ(listener.Listen(Net_addr<1>(Path("later")), 5), 0);
  EXPECT_EQ(client.Connect(Net_addr<1>(Path("later"))), 0);
  EXPECT_EQ(client.LastErrno(), 0);
}

}  // namespace
}  // namespace Net
