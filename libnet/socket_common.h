// What the stream sockets share, written once over the system address type:
// creating the socket, rendering its address for messages, listening,
// accepting, connecting and asking for the addresses of either end.
//
// Every operation returns 0 or 4 and leaves the failure's text and errno in
// the socket (Fd_IO::LastErrStr, LastErrno); nothing throws.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <memory>
#include <string>

namespace Net {

class Fd_IO;

template <class Addr>
struct socket_helpers;

template <>
struct socket_helpers<sockaddr_un> {
  // A close-on-exec AF_UNIX stream socket, or -1 with errno.
  static int create_socket();
  // The path.
  static std::string error_addr(const sockaddr_un& address);
};

template <>
struct socket_helpers<sockaddr_in> {
  // A close-on-exec AF_INET stream socket, or -1 with errno.
  static int create_socket();
  // "127.0.0.1 : 8080".
  static std::string error_addr(const sockaddr_in& address);
};

// Listen, Accept and the address queries of a socket class Sock, which
// contains this object and outlives it.
template <class Addr, class Sock>
class SockCommon {
 public:
  explicit SockCommon(Fd_IO* socket) : socket_(socket) {}

  // Replaces the socket's descriptor by a new socket bound to `address` and
  // listening; non-blocking unless the socket's mode is blocking. Failures:
  // "Cannot create socket: ", "setsockopt(): ", "Cannot bind to address
  // <address> : " + the system's text; the socket is then closed.
  int Listen(const Addr& address, int backlog);
  // Accepts one connection into `client` (which closes what it had): close-
  // on-exec, and non-blocking when this listening socket is. Failures:
  // "accept() cannot accept socket=-1" (not listening), "accept():" + text.
  int Accept(std::shared_ptr<Sock> client);
  // getsockname / getpeername; "getsockname(): " or "getpeername(): " +
  // text on failure.
  int SockName(Addr& address);
  int PeerName(Addr& address);

 private:
  Fd_IO* socket_;
};

template <class Addr, class Sock>
class ConnectCommon {
 public:
  explicit ConnectCommon(Fd_IO* socket) : socket_(socket) {}

  // Replaces the socket's descriptor by a new socket connected to `address`
  // in blocking mode (the socket stays blocking and close-on-exec).
  // Failures: "Cannot create socket: ", "connect(): " + the system's text;
  // the socket is then closed.
  int Connect(const sockaddr* address, socklen_t size);

 private:
  Fd_IO* socket_;
};

}  // namespace Net
