#include "libnet/sync_transport.h"

#include "libnet/detail/transport_sync.h"
#include "libnet/error.h"
#include "libnet/local_socket.h"

namespace Net {

CommonFiles::Transport::SyncTransportP CreateSyncClientTransport(const Net_addr<1>& address,
                                                                 int timeout) {
  auto socket = std::make_shared<LocalSocket>(nullptr, timeout, timeout, -1, false);
  if (socket->Connect(address) != 0)
    throw Error("Connection error : " + socket->LastErrStr(), socket->LastErrno());
  return CreateSyncServerTransport(socket);
}

CommonFiles::Transport::SyncTransportP CreateSyncServerTransport(std::shared_ptr<Fd_IO> fd) {
  return std::make_shared<detail::Transport_Libnet_sync>(fd);
}

}  // namespace Net
