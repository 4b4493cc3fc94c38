/*
 * Sets up stream sockets once for local and IPv4 addresses, with socket_helpers supplying what
 * differs. Listen and Connect drop the old descriptor, create a new one and hand it to the Fd_IO
 * before the next step, so a later failure only has to call Close.
 */
#include "libnet/socket_common.h"

#include <arpa/inet.h>

#include "libnet/detail/syscall.h"
#include "libnet/error.h"
#include "libnet/local_socket.h"
#include "libnet/net_socket.h"

namespace Net {

int socket_helpers<sockaddr_un>::create_socket() {
  return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

std::string socket_helpers<sockaddr_un>::error_addr(const sockaddr_un& address) {
  // sun_path need not end in a zero byte when the path fills it, so the length is bounded by the
  // array.
  return std::string(address.sun_path, strnlen(address.sun_path, sizeof address.sun_path));
}

int socket_helpers<sockaddr_in>::create_socket() {
  return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

std::string socket_helpers<sockaddr_in>::error_addr(const sockaddr_in& address) {
  char dotted[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, dotted, sizeof dotted);
  // The port is stored in network byte order: bytes 1f 90 print as 8080.
  return std::string(dotted) + " : " + std::to_string(ntohs(address.sin_port));
}

template <class Addr, class Sock>
int SockCommon<Addr, Sock>::Listen(const Addr& address, int backlog) {
  Fd_IO& s = *socket_;
  s.reset_errno();
  s.Close();
  int fd = socket_helpers<Addr>::create_socket();
  if (fd < 0) {
    s.fail_with_errno("Cannot create socket: ");
    return 4;
  }
  s.adopt_fd(fd);
  if (!s.blocking_ && s.Block(false) != 0) {
    s.Close();
    return 4;
  }
  // Lets a TCP port be bound again while connections of an earlier listener linger in TIME_WAIT;
  // otherwise bind would fail with EADDRINUSE.
  int on = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    s.fail_with_errno("setsockopt(): ");
    s.Close();
    return 4;
  }
  // Built before the calls, so that no string work comes between a failure and the reading of
  // errno. A failed listen is reported under this text too.
  const std::string bind_error =
      "Cannot bind to address " + socket_helpers<Addr>::error_addr(address) + " : ";
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(Addr)) != 0 ||
      ::listen(fd, backlog) != 0) {
    s.fail_with_errno(bind_error);
    s.Close();
    return 4;
  }
  return 0;
}

template <class Addr, class Sock>
int SockCommon<Addr, Sock>::Accept(std::shared_ptr<Sock> client) {
  Fd_IO& s = *socket_;
  s.reset_errno();
  if (s.fd_ < 0) {
    s.set_error_text("accept() cannot accept socket=-1");
    return 4;
  }
  if (!client) {
    s.set_error_text("accept(): no socket object for the connection");
    return 4;
  }
  // The connection takes the listener's mode from accept4 itself.
  int fd = detail::accept_fd(s.fd_, s.blocking_);
  if (fd < 0) {
    s.fail_with_errno("accept():");
    return 4;
  }
  Fd_IO& c = *client;
  // The client gives up its old descriptor only once a new connection is in hand; a failed accept
  // leaves it as it was.
  c.Close();
  c.adopt_fd(fd, s.blocking_);
  return 0;
}

template <class Addr, class Sock>
int SockCommon<Addr, Sock>::SockName(Addr& address) {
  socklen_t size = sizeof address;
  if (::getsockname(socket_->fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    socket_->fail_with_errno("getsockname(): ");
    return 4;
  }
  return 0;
}

template <class Addr, class Sock>
int SockCommon<Addr, Sock>::PeerName(Addr& address) {
  socklen_t size = sizeof address;
  if (::getpeername(socket_->fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    socket_->fail_with_errno("getpeername(): ");
    return 4;
  }
  return 0;
}

template <class Addr, class Sock>
int ConnectCommon<Addr, Sock>::Connect(const sockaddr* address, socklen_t size) {
  Fd_IO& s = *socket_;
  s.reset_errno();
  s.Close();
  int fd = socket_helpers<Addr>::create_socket();
  if (fd < 0) {
    s.fail_with_errno("Cannot create socket: ");
    return 4;
  }
  // Made close-on-exec and blocking: a blocking connect, in the mode a
  // synchronous transport asks for.
  s.adopt_fd(fd, true);
  if (detail::connect_fd(fd, address, size) != 0) {
    // Recorded before Close, whose own system call could replace errno.
    s.fail_with_errno("connect(): ");
    s.Close();
    return 4;
  }
  return 0;
}

// The template bodies are visible only here, so other sources can link against just these pairs of
// address and socket.
template class SockCommon<sockaddr_un, LocalSocket>;
template class ConnectCommon<sockaddr_un, LocalSocket>;
template class SockCommon<sockaddr_in, NetSocket>;
template class ConnectCommon<sockaddr_in, NetSocket>;

}  // namespace Net
