/*
 * Builds blocking packet transports, either over a newly connected local socket or over a
 * descriptor the caller already has; the client overloads end in CreateSyncServerTransport, which
 * makes the transport.
 */
#include "libnet/sync_transport.h"

#include "libnet/detail/transport_sync.h"
#include "libnet/error.h"
#include "libnet/local_socket.h"

namespace Net {

CommonFiles::Transport::SyncTransportP CreateSyncClientTransport(const Net_addr<1>& address,
                                                                 int timeout) {
  // 0 and -1 both become 0, no deadline. The LL keeps the product from overflowing int: 3000000 s
  // is 3000000000 ms.
  return CreateSyncClientTransport(
      address, std::chrono::milliseconds(timeout > 0 ? timeout * 1000LL : 0));
}

CommonFiles::Transport::SyncTransportP CreateSyncClientTransport(
    const Net_addr<1>& address, std::chrono::milliseconds deadline) {
  auto socket = std::make_shared<LocalSocket>(nullptr, -1, -1, -1, false);
  if (socket->Connect(address) != 0)
    throw Error("Connection error : " + socket->LastErrStr(), socket->LastErrno());
  return CreateSyncServerTransport(socket, deadline);
}

CommonFiles::Transport::SyncTransportP CreateSyncServerTransport(
    std::shared_ptr<Fd_IO> fd, std::chrono::milliseconds deadline) {
  return std::make_shared<detail::Transport_Libnet_sync>(fd, deadline);
}

}  // namespace Net
