// A local (UNIX-domain) stream socket: the socket of every connection in the
// system.
#pragma once

#include <sys/types.h>

#include <memory>
#include <vector>

#include "libnet/address.h"
#include "libnet/fd_io.h"
#include "libnet/socket_common.h"

namespace Net {

// Who is on the other end of a local connection, as the kernel recorded it
// when the connection was made (the connecting process for an accepted
// socket, the listening one for a connected socket).
struct PeerCredentials {
  pid_t pid = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  // The peer's supplementary groups, only where asked for (GetPeerGroups).
  std::vector<gid_t> groups;
};

// Results and error texts as in libnet/socket_common.h. Writes never raise
// SIGPIPE: a peer that has gone gives 4 with the broken-pipe text.
class LocalSocket : public Fd_IO {
 public:
  LocalSocket() : common_(this), connect_(this) {}
  LocalSocket(HandlerP handler, int read_timeout, int write_timeout, int fd, bool blocking)
      : Fd_IO(handler, read_timeout, write_timeout, fd, blocking), common_(this), connect_(this) {}

  virtual int Accept(std::shared_ptr<LocalSocket> client);
  virtual int Listen(const Net_addr<1>& address, int backlog);
  virtual int SockName(Net_addr<1>& address);
  virtual int Connect(const Net_addr<1>& address);
  // SO_PEERCRED of a connected socket: 0, or 4 with "getsockopt(): " + the
  // system's text.
  virtual int GetPeerCredentials(PeerCredentials& credentials);
  // SO_PEERGROUPS of a connected socket (the supplementary groups the
  // kernel recorded with the credentials) into `groups`: 0, or 4 with
  // "getsockopt(): " + the system's text.
  virtual int GetPeerGroups(std::vector<gid_t>& groups);

 protected:
  ssize_t write_data(const char* data, unsigned int n) override;
  ssize_t writev_data(const iovec* vectors, int count) override;

 private:
  SockCommon<sockaddr_un, LocalSocket> common_;
  ConnectCommon<sockaddr_un, LocalSocket> connect_;
};

typedef std::shared_ptr<LocalSocket> LocalSocketP;

}  // namespace Net
