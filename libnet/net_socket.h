// A TCP stream socket over IPv4. No program of the system creates one; it
// completes the library.
#pragma once

#include <memory>

#include "libnet/address.h"
#include "libnet/fd_io.h"
#include "libnet/socket_common.h"

namespace Net {

// Results and error texts as in libnet/socket_common.h. Writes never raise
// SIGPIPE.
class NetSocket : public Fd_IO {
 public:
  NetSocket() : common_(this), connect_(this) {}
  NetSocket(HandlerP handler, int read_timeout, int write_timeout, int fd, bool blocking)
      : Fd_IO(handler, read_timeout, write_timeout, fd, blocking), common_(this), connect_(this) {}

  virtual int Accept(std::shared_ptr<NetSocket> client);
  virtual int Listen(const Net_addr<2>& address, int backlog);
  virtual int SockName(Net_addr<2>& address);
  virtual int PeerName(Net_addr<2>& address);
  virtual int Connect(const Net_addr<2>& address);

 protected:
  ssize_t write_data(const char* data, unsigned int n) override;
  ssize_t writev_data(const iovec* vectors, int count) override;

 private:
  SockCommon<sockaddr_in, NetSocket> common_;
  ConnectCommon<sockaddr_in, NetSocket> connect_;
};

}  // namespace Net
