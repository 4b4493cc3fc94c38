// The non-blocking packet transport driven by the networking library's poll
// loop. Implementations frame packets as described in
// common_files/transport/packet_framing.h.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "common_files/transport/callback.h"
#include "common_files/transport/error.h"
#include "common_files/transport/sync_transport.h"

namespace CommonFiles {
namespace Transport {

class IAsyncTransport {
 public:
  // Called once per packet sent: NoError once it is written completely, an
  // error value when the connection failed, timed out or ended first. A
  // server's completion holds a reference-counted pointer: it fits the
  // callback's own room, with no allocation per request.
  typedef Callback<void(Error const&)> SendCallback;
  // Called with NoError and the payload of exactly one packet (valid only
  // while the callback runs), or with an error and an empty range.
  typedef Callback<void(Error const&, ByteRange)> RecvCallback;

  virtual ~IAsyncTransport() = default;

  // Frames a copy of [first, last) into the transport's own buffer, queues it
  // and returns at once; the caller may free its bytes on return. Packets are
  // written in the order of the calls; on a failure every queued packet gets
  // the same error.
  virtual void AsyncSend(ByteRange payload, SendCallback done) = 0;
  // Sends `head` followed by the `count` ranges of `body` as one packet, in
  // order with AsyncSend. `keep` holds the body's bytes unchanged until
  // `done` has been called, so a transport may write them from there instead
  // of copying them; this default copies everything into one packet.
  virtual void AsyncSendKept(ByteRange head, const ByteRange* body, int count,
                             std::shared_ptr<const void> keep, SendCallback done) {
    (void)keep;
    std::vector<unsigned char> packet(head.first, head.second);
    for (int i = 0; i < count; ++i) packet.insert(packet.end(), body[i].first, body[i].second);
    AsyncSend(ByteRange(packet.data(), packet.data() + packet.size()), std::move(done));
  }

  // Asks for the next packet. When one is already buffered the callback runs
  // before this returns, otherwise later on the poll loop's thread. Only one
  // receive is outstanding: the callback given last is the one called, once.
  virtual void AsyncRecv(RecvCallback on_packet) = 0;

  // Closes the connection at once when nothing waits to be written, else
  // after the last queued packet is out.
  virtual void Shutdown() = 0;

  // Closes the connection now, whatever waits to be written: every queued
  // packet is dropped and its callback gets an error, and so does a waiting
  // receive. For a server that must give a peer's place to another at once,
  // rather than keep it for as long as the peer leaves its answers unread.
  virtual void Abort() = 0;
};

typedef std::shared_ptr<IAsyncTransport> AsyncTransportP;
typedef std::weak_ptr<IAsyncTransport> AsyncTransportWeakP;

}  // namespace Transport
}  // namespace CommonFiles
