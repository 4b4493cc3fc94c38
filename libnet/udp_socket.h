// A UDP socket over IPv4. No program of the system creates one; it completes
// the library.
#pragma once

#include "libnet/address.h"
#include "libnet/fd_io.h"

namespace Net {

class UdpSocket : public Fd_IO {
 public:
  UdpSocket() = default;
  // Always starts without a descriptor; Create makes one.
  UdpSocket(HandlerP handler, int read_timeout, int write_timeout, bool blocking)
      : Fd_IO(handler, read_timeout, write_timeout, -1, blocking) {}

  using Fd_IO::AsyncWrite;
  using Fd_IO::Read;

  // Replaces the descriptor by a new close-on-exec datagram socket,
  // non-blocking unless blocking was asked for. 0, or 4 with "Cannot create
  // socket: " + the system's text.
  virtual int Create();
  // 0, or 4 with "Cannot bind to address <dotted> : <port> : " + text. The
  // descriptor stays open.
  virtual int Bind(const Net_addr<2>& address);
  // Reads one datagram (at most `count` bytes) like Fd_IO::Read. The
  // sender's address is written into `sender` only when it already holds an
  // address; an empty one stays empty.
  virtual int Read(MemBuff buffer, int count, Net_addr<2>& sender);
  // Sends to `destination` (an empty one: the connected peer), which stays
  // the destination of later writes.
  virtual int AsyncWrite(MemBuff buffer, const Net_addr<2>& destination, bool& done);

 protected:
  ssize_t read_data(char* buffer, unsigned int n) override;
  ssize_t write_data(const char* data, unsigned int n) override;

 private:
  Net_addr<2> destination_;
  // Set only for the duration of Read: the caller's address does not
  // outlive the call.
  Net_addr<2>* sender_ = nullptr;
};

}  // namespace Net
