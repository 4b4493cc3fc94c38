/*
 * Puts a UNIX-domain stream socket on top of shared helpers: accepting, listening and naming go
 * through one member, connecting through another, both built with a pointer to this socket. The
 * peer queries ask the kernel directly and writes go to the detail send functions, all on this
 * socket's own descriptor.
 */
#include "libnet/local_socket.h"

#include <sys/socket.h>

#include <cerrno>

#include "libnet/detail/syscall.h"

namespace Net {

int LocalSocket::Accept(std::shared_ptr<LocalSocket> client) { return common_.Accept(client); }

int LocalSocket::Listen(const Net_addr<1>& address, int backlog) {
  reset_errno();
  return common_.Listen(address, backlog);
}

int LocalSocket::SockName(Net_addr<1>& address) {
  sockaddr_un found{};
  int result = common_.SockName(found);
  // A failed query leaves the caller's address as it was.
  if (result == 0) address = found;
  return result;
}

int LocalSocket::Connect(const Net_addr<1>& address) {
  return connect_.Connect(address, address.size());
}

int LocalSocket::GetPeerCredentials(PeerCredentials& credentials) {
  reset_errno();
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(get_fd(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    fail_with_errno("getsockopt(): ");
    return 4;
  }
  credentials.pid = peer.pid;
  credentials.uid = peer.uid;
  credentials.gid = peer.gid;
  return 0;
}

int LocalSocket::GetPeerGroups(std::vector<gid_t>& groups) {
  reset_errno();
  // Room for a usual list first; the kernel says how much a longer one needs.
  groups.resize(32);
  for (;;) {
    socklen_t size = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
    if (::getsockopt(get_fd(), SOL_SOCKET, SO_PEERGROUPS, groups.data(), &size) == 0) {
      groups.resize(size / sizeof(gid_t));
      return 0;
    }
    // Tries again only when the kernel asks for more room than was offered, so each pass grows the
    // list. With 40 groups, 32 slots give ERANGE and a size of 160 bytes, and the second pass has
    // 40 slots.
    if (errno != ERANGE || size / sizeof(gid_t) <= groups.size()) {
      groups.clear();
      fail_with_errno("getsockopt(): ");
      return 4;
    }
    groups.resize(size / sizeof(gid_t));
  }
}

ssize_t LocalSocket::write_data(const char* data, unsigned int n) {
  return detail::send_fd(get_fd(), data, n, nullptr, 0);
}

ssize_t LocalSocket::writev_data(const iovec* vectors, int count) {
  return detail::sendv_fd(get_fd(), vectors, count);
}

}  // namespace Net
