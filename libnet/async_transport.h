// The asynchronous side of the socket transports: packet transports over
// local sockets driven by a poll loop (libnet/poll_loop.h), for servers that
// serve accepted connections and clients that must not block.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "common_files/transport/async_transport.h"
#include "common_files/transport/limits.h"
#include "libnet/address.h"
#include "libnet/fd_io.h"
#include "libnet/limits.h"
#include "libnet/poll_interfaces.h"

namespace Net {

// What all connections of one server may hold together: the requests
// buffered and the answers queued. Shared by the server's connections.
struct ServerBudget {
  explicit ServerBudget(std::size_t bytes) : limit(bytes) {}
  const std::size_t limit;
  std::atomic<std::size_t> held{0};  // now, over every connection
  std::atomic<std::size_t> peak{0};  // the most `held` has been
};

// What one served connection may make its server hold in memory.
struct ServerLimits {
  // Largest request accepted, in payload bytes (at most the framing's
  // limit). A peer that announces more fails the receive, at once, and the
  // connection ends: its bytes are never buffered.
  std::uint32_t max_packet = CommonFiles::Transport::kMaxPacketLength;
  // Bytes of answers queued and not yet taken by the peer (each counted
  // with what its queue entry holds, kQueuedSendOverhead) above which no
  // further request of it is handed out or read, until it has read enough:
  // a peer that sends requests without reading their answers holds at most
  // this much (and one read's worth of requests). No bound by default: a
  // transport that is a client on a served descriptor (a watchdog link)
  // must read its answers whatever it has queued. A server sets it
  // (kServerUnsentLimit, say).
  std::size_t max_unsent = std::numeric_limits<std::size_t>::max();
  // The server's budget, or none. While the server holds more than it, a
  // connection that holds more than one read's worth (kAsyncReadChunk) of
  // an unfinished request fails its receive (the connection ends), and one
  // with more than that of unread answers is read no further until the
  // peer reads: a connection with small requests is always served.
  std::shared_ptr<ServerBudget> budget;
};

// A transport over a connected descriptor (an accepted socket, typically),
// which it switches to non-blocking mode, driven by `poller`. Nothing is
// registered until the first send or receive. The descriptor's read time-out
// (Fd_IO::SetTimeouts), when it has one, bounds a packet that stops coming in
// half way: the receive then fails (ErrorReason::Timeout) and the connection
// ends; a peer silent between packets is waited for again. Throws Net::Error
// "Transport over no descriptor" for a null descriptor. The connection
// keeps to `limits`.
CommonFiles::Transport::AsyncTransportP CreateAsyncServerTransport(std::shared_ptr<Fd_IO> fd,
                                                                   std::weak_ptr<IPoller> poller,
                                                                   ServerLimits limits = {});

// Connects a new local socket to `address` before returning (the connect
// blocks until the system accepts or refuses it) and returns a transport
// over it; `timeout` becomes the socket's read and write time-out (-1:
// none). A failed connection does not throw: every send and receive then
// fails with ErrorReason::Failure "Communication error".
CommonFiles::Transport::AsyncTransportP CreateAsyncClientTransport(const Net_addr<1>& address,
                                                                   std::weak_ptr<IPoller> poller,
                                                                   int timeout);

}  // namespace Net
