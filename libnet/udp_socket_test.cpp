#include "libnet/udp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "common_files/exception.h"
#include "libnet/error.h"
#include "libnet/testing/loopback.h"

namespace Net {
namespace {

using CommonFiles::Util::GetErrnoMsg;

// Every wait of these tests ends; loopback datagrams arrive at once.
constexpr int kWaitMs = 10000;

using testing::Loopback;
using testing::Port;

// The address the system bound the socket to.
Net_addr<2> BoundAddress(UdpSocket& socket) {
  sockaddr_in raw{};
  socklen_t size = sizeof raw;
  EXPECT_EQ(getsockname(socket.get_fd(), reinterpret_cast<sockaddr*>(&raw), &size), 0);
  Net_addr<2> addr;
  addr = raw;
  return addr;
}

// A socket bound to a port of 127.0.0.1 that the system chose.
void CreateBound(UdpSocket& socket) {
  ASSERT_EQ(socket.Create(), 0) << socket.LastErrStr();
  ASSERT_EQ(socket.Bind(Loopback(0)), 0) << socket.LastErrStr();
}

std::string ReadOne(UdpSocket& socket, Net_addr<2>& sender) {
  MemBuff in;
  EXPECT_EQ(socket.Poll(PollMask::Read, kWaitMs), 0) << "no datagram came";
  EXPECT_EQ(socket.Read(in, 100, sender), 0) << socket.LastErrStr();
  return std::string(in.Get(), in.Length());
}

TEST(UdpSocketTest, CreateGivesACloseOnExecSocketInTheRecordedMode) {
  struct Case {
    bool blocking;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocking);
    UdpSocket socket(nullptr, -1, -1, c.blocking);
    EXPECT_EQ(socket.get_fd(), -1);  // none until Create
    ASSERT_EQ(socket.Create(), 0) << socket.LastErrStr();
    EXPECT_EQ(bool(fcntl(socket.get_fd(), F_GETFL) & O_NONBLOCK), !c.blocking);
    EXPECT_TRUE(fcntl(socket.get_fd(), F_GETFD) & FD_CLOEXEC);
    int type = 0;
    socklen_t size = sizeof type;
    ASSERT_EQ(getsockopt(socket.get_fd(), SOL_SOCKET, SO_TYPE, &type, &size), 0);
    EXPECT_EQ(type, SOCK_DGRAM);
  }
}

TEST(UdpSocketTest, DatagramsCarryTheSendersAddress) {
  UdpSocket receiver, sender(nullptr, -1, -1, true);
  CreateBound(receiver);
  CreateBound(sender);
  const Net_addr<2> to = BoundAddress(receiver);

  bool done = false;
  ASSERT_EQ(sender.AsyncWrite(MemBuff(std::string("one")), to, done), 0) << sender.LastErrStr();
  EXPECT_TRUE(done);
  // The destination stays set for the plain writes that follow.
  int count = 0;
  ASSERT_EQ(sender.Write("two", 3, count), 0) << sender.LastErrStr();
  EXPECT_EQ(count, 3);

  // A target that holds an address receives the sender's; an empty one
  // stays empty.
  Net_addr<2> from = Loopback(1);
  EXPECT_EQ(ReadOne(receiver, from), "one");
  EXPECT_EQ(Port(from), Port(BoundAddress(sender)));
  Net_addr<2> empty;
  EXPECT_EQ(ReadOne(receiver, empty), "two");
  EXPECT_TRUE(empty.empty());

  // Nothing more is waiting: a non-blocking read says retry.
  MemBuff in;
  EXPECT_EQ(receiver.Read(in, 100, from), 1);
  EXPECT_EQ(receiver.LastErrno(), EAGAIN);
}

// An empty destination is no address at all, which only a connected socket
// can write to.
TEST(UdpSocketTest, EmptyDestinationNeedsAConnectedSocket) {
  UdpSocket receiver, sender;
  CreateBound(receiver);
  CreateBound(sender);
  bool done = true;
  EXPECT_EQ(sender.AsyncWrite(MemBuff(std::string("x")), Net_addr<2>(), done), 4);
  EXPECT_FALSE(done);
  EXPECT_EQ(sender.LastErrno(), EDESTADDRREQ);
  EXPECT_EQ(sender.LastErrStr(), "write(): " + GetErrnoMsg(EDESTADDRREQ));

  const Net_addr<2> to = BoundAddress(receiver);
  ASSERT_EQ(connect(sender.get_fd(), to, to.size()), 0);
  ASSERT_EQ(sender.AsyncWrite(MemBuff(std::string("connected")), Net_addr<2>(), done), 0)
      << sender.LastErrStr();
  EXPECT_TRUE(done);
  Net_addr<2> from = Loopback(1);
  EXPECT_EQ(ReadOne(receiver, from), "connected");
}

TEST(UdpSocketTest, BindFailuresNameTheAddressAndKeepTheSocket) {
  UdpSocket first;
  CreateBound(first);
  const Net_addr<2> taken = BoundAddress(first);

  struct Case {
    const char* name;
    Net_addr<2> address;
    std::string text;
    int error;
  } cases[] = {
      {"address in use", taken,
       "Cannot bind to address 127.0.0.1 : " + std::to_string(Port(taken)) + " : ", EADDRINUSE},
      // An empty address is a null address of size 0, which the system refuses.
      {"empty address", Net_addr<2>(), "Cannot bind to address 0.0.0.0 : 0 : ", EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UdpSocket socket;
    ASSERT_EQ(socket.Create(), 0);
    const int fd = socket.get_fd();
    EXPECT_EQ(socket.Bind(c.address), 4);
    EXPECT_EQ(socket.LastErrno(), c.error);
    EXPECT_EQ(socket.LastErrStr(), c.text + GetErrnoMsg(c.error));
    EXPECT_EQ(socket.get_fd(), fd);  // stays open
  }

  // Without a descriptor there is nothing to bind.
  UdpSocket none;
  EXPECT_EQ(none.Bind(Loopback(0)), 4);
  EXPECT_EQ(none.LastErrno(), EBADF);
}

}  // namespace
}  // namespace Net
