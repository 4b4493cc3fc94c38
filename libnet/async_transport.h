// The asynchronous side of the socket transports: packet transports over
// local sockets driven by a poll loop (libnet/poll_loop.h), for servers that
// serve accepted connections and clients that must not block.
#pragma once

#include <memory>

#include "common_files/transport/async_transport.h"
#include "libnet/address.h"
#include "libnet/fd_io.h"
#include "libnet/poll_interfaces.h"

namespace Net {

// A transport over a connected descriptor (an accepted socket, typically),
// which it switches to non-blocking mode, driven by `poller`. Nothing is
// registered until the first send or receive. The descriptor's read time-out
// (Fd_IO::SetTimeouts), when it has one, bounds a packet that stops coming in
// half way: the receive then fails (ErrorReason::Timeout) and the connection
// ends; a peer silent between packets is waited for again. Throws Net::Error
// "Transport over no descriptor" for a null descriptor.
CommonFiles::Transport::AsyncTransportP CreateAsyncServerTransport(std::shared_ptr<Fd_IO> fd,
                                                                   std::weak_ptr<IPoller> poller);

// Connects a new local socket to `address` before returning (the connect
// blocks until the system accepts or refuses it) and returns a transport
// over it; `timeout` becomes the socket's read and write time-out (-1:
// none). A failed connection does not throw: every send and receive then
// fails with ErrorReason::Failure "Communication error".
CommonFiles::Transport::AsyncTransportP CreateAsyncClientTransport(const Net_addr<1>& address,
                                                                   std::weak_ptr<IPoller> poller,
                                                                   int timeout);

}  // namespace Net
