// The synchronous side of the socket transports: blocking packet transports
// over local sockets, for clients that send a request and wait for the answer.
#pragma once

#include <chrono>
#include <memory>

#include "common_files/transport/sync_transport.h"
#include "libnet/address.h"
#include "libnet/fd_io.h"

namespace Net {

// Connects a new local socket to `address` and returns a transport over it.
// A `timeout` above 0 is the deadline, in seconds, of each send and each
// wait for an answer (detail/transport_sync.h); -1 waits without limit.
// Throws Net::Error "Connection error : " + the socket's error text (for a
// socket nobody listens on: "connect(): " + the system's text).
CommonFiles::Transport::SyncTransportP CreateSyncClientTransport(const Net_addr<1>& address,
                                                                 int timeout);
// The same with the deadline in milliseconds; RequestDeadline() is the one
// every client of this system gives (libnet/request_deadline.h).
CommonFiles::Transport::SyncTransportP CreateSyncClientTransport(
    const Net_addr<1>& address, std::chrono::milliseconds deadline);

// A transport over a connected descriptor (an accepted socket, for
// instance): blocking without a deadline, otherwise every send and every
// wait for an answer bounded by `deadline`.
CommonFiles::Transport::SyncTransportP CreateSyncServerTransport(
    std::shared_ptr<Fd_IO> fd, std::chrono::milliseconds deadline = std::chrono::milliseconds(0));

}  // namespace Net
