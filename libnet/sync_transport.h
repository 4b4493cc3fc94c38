// The synchronous side of the socket transports: blocking packet transports
// over local sockets, for clients that send a request and wait for the answer.
#pragma once

#include <memory>

#include "common_files/transport/sync_transport.h"
#include "libnet/address.h"
#include "libnet/fd_io.h"

namespace Net {

// Connects a new local socket to `address` and returns a transport over it.
// `timeout` becomes the socket's read and write time-out, which only a poll
// loop enforces: the synchronous transport waits without limit. Throws
// Net::Error "Connection error : " + the socket's error text (for a socket
// nobody listens on: "connect(): " + the system's text).
CommonFiles::Transport::SyncTransportP CreateSyncClientTransport(const Net_addr<1>& address,
                                                                 int timeout);

// A blocking transport over a connected descriptor (an accepted socket, for
// instance), which it switches to blocking mode.
CommonFiles::Transport::SyncTransportP CreateSyncServerTransport(std::shared_ptr<Fd_IO> fd);

}  // namespace Net
