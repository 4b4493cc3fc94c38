/*
 * Takes one loopback connection from listening to writing after the peer has closed, all on one
 * thread, and checks results and error texts on the way.
 */
#include "libnet/net_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "libnet/error.h"
#include "libnet/testing/loopback.h"

namespace Net {
namespace {

using CommonFiles::Util::GetErrnoMsg;

using testing::Loopback;
using testing::Port;

TEST(NetSocketTest, ListenConnectAcceptAndNames) {
  NetSocket listener(nullptr, -1, -1, -1, true);
  // Port 0 lets the kernel pick a free port, which SockName then reports.
  ASSERT_EQ(listener.Listen(Loopback(0), 5), 0) << listener.LastErrStr();
  Net_addr<2> bound;
  ASSERT_EQ(listener.SockName(bound), 0);
  ASSERT_NE(Port(bound), 0);

  NetSocket client;
  // The kernel completes the connection into the listen backlog, so this returns before Accept is
  // called.
  ASSERT_EQ(client.Connect(bound), 0) << client.LastErrStr();
  auto accepted = std::make_shared<NetSocket>();
  ASSERT_EQ(listener.Accept(accepted), 0) << listener.LastErrStr();

  Net_addr<2> peer, local;
  ASSERT_EQ(accepted->PeerName(peer), 0);
  ASSERT_EQ(client.SockName(local), 0);
  EXPECT_EQ(Port(peer), Port(local));

  // Binding the same port again fails with the rendered address.
  NetSocket second;
  EXPECT_EQ(second.Listen(bound, 5), 4);
  EXPECT_EQ(second.LastErrStr(), "Cannot bind to address 127.0.0.1 : " +
                                     std::to_string(Port(bound)) + " : " +
                                     GetErrnoMsg(EADDRINUSE));

  NetSocket unconnected;
  EXPECT_EQ(unconnected.PeerName(peer), 4);
  EXPECT_EQ(unconnected.LastErrStr(), "getpeername(): " + GetErrnoMsg(EBADF));

  // The peer has gone: no SIGPIPE.
  accepted->Close();
  int count;
  int result = 0;
  // The first write after the close can still succeed, since the peer's reset arrives only in
  // answer to it; hence up to three tries.
  for (int i = 0; i < 3 && result == 0; ++i) result = client.Write("x", 1, count);
  EXPECT_EQ(result, 4);
}

}  // namespace
}  // namespace Net
