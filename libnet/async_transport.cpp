/*
 * Builds packet transports for a poll loop, either around a descriptor that is already connected
 * or around a client socket that is connected here before the caller gets it.
 */
#include "libnet/async_transport.h"

#include "libnet/detail/transport_async.h"
#include "libnet/error.h"

namespace Net {

CommonFiles::Transport::AsyncTransportP CreateAsyncServerTransport(std::shared_ptr<Fd_IO> fd,
                                                                   std::weak_ptr<IPoller> poller,
                                                                   ServerLimits limits) {
  if (!fd) throw Error("Transport over no descriptor");
  // A blocking socket would stall the whole loop on a large write.
  fd->Block(false);
  return std::make_shared<detail::Transport_Libnet_async>(
      poller, fd, detail::Transport_Libnet_async::ReadTimeoutRule::MidPacket, limits);
}

CommonFiles::Transport::AsyncTransportP CreateAsyncClientTransport(const Net_addr<1>& address,
                                                                   std::weak_ptr<IPoller> poller,
                                                                   int timeout) {
  auto client = std::make_shared<detail::ClientTransport_Libnet>(poller, address, timeout);
  // No send can be queued yet, so a failed connect has no callback to give its own reason to;
  // later sends and receives report only the general "Communication error".
  client->Connect();
  return client;
}

}  // namespace Net
