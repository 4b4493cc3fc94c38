// Tests only: IPv4 addresses on the loopback, the one network the tests of
// the TCP and UDP sockets use.
#pragma once

#include <arpa/inet.h>

#include <cstdint>

#include "libnet/address.h"

namespace Net {
namespace testing {

// 127.0.0.1 and `port` (0: the system chooses when binding).
inline Net_addr<2> Loopback(int port) {
  sockaddr_in raw{};
  raw.sin_family = AF_INET;
  raw.sin_port = htons(static_cast<std::uint16_t>(port));
  raw.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Net_addr<2> addr;
  addr = raw;
  return addr;
}

// The port in host byte order.
inline int Port(const Net_addr<2>& addr) {
  return ntohs(static_cast<const sockaddr_in&>(addr).sin_port);
}

}  // namespace testing
}  // namespace Net
