/*
 * Forwards the socket calls to two helper members, converting between Net_addr<2> and sockaddr_in
 * where needed, and sends written data through the detail functions on whatever descriptor
 * get_fd() returns at that moment.
 */
#include "libnet/net_socket.h"

#include "libnet/detail/syscall.h"

namespace Net {

int NetSocket::Accept(std::shared_ptr<NetSocket> client) { return common_.Accept(client); }

int NetSocket::Listen(const Net_addr<2>& address, int backlog) {
  return common_.Listen(static_cast<const sockaddr_in&>(address), backlog);
}

int NetSocket::SockName(Net_addr<2>& address) {
  // Filled in a local first, so the caller's address keeps its old value when the call fails.
  sockaddr_in found{};
  int result = common_.SockName(found);
  if (result == 0) address = found;
  return result;
}

int NetSocket::PeerName(Net_addr<2>& address) {
  sockaddr_in found{};
  int result = common_.PeerName(found);
  if (result == 0) address = found;
  return result;
}

int NetSocket::Connect(const Net_addr<2>& address) {
  return connect_.Connect(address, address.size());
}

ssize_t NetSocket::write_data(const char* data, unsigned int n) {
  return detail::send_fd(get_fd(), data, n, nullptr, 0);
}

ssize_t NetSocket::writev_data(const iovec* vectors, int count) {
  return detail::sendv_fd(get_fd(), vectors, count);
}

}  // namespace Net
