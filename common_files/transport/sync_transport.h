// The blocking packet transport through which the request protocol's
// synchronous client talks. Implementations frame packets as described in
// common_files/transport/packet_framing.h.
#pragma once

#include <memory>
#include <utility>

namespace CommonFiles {
namespace Transport {

// First and one-past-last byte of a payload.
typedef std::pair<unsigned char const*, unsigned char const*> ByteRange;

class ISyncTransport {
 public:
  virtual ~ISyncTransport() = default;

  // Frames [first, last) as one packet and writes all of it before returning.
  // The bytes are not referenced after the call. Failures throw (the socket
  // transports throw Net::Error).
  virtual void Send(ByteRange payload) = 0;

  // Blocks until one whole packet has arrived and returns its payload, without
  // the length field. The range points into the transport's own buffer and
  // stays valid until the next call on this transport. Packets that arrived
  // together come out one per call, in order. Failures and end of data throw.
  virtual ByteRange Recv() = 0;
  // Recv, and in `keep` what holds the packet's bytes unchanged for as long
  // as it lives, so that a caller may keep reading them after the next call
  // instead of copying them. Empty (as in this default) when the range
  // expires as Recv's does.
  virtual ByteRange RecvKept(std::shared_ptr<const void>& keep) {
    keep.reset();
    return Recv();
  }
};

typedef std::shared_ptr<ISyncTransport> SyncTransportP;

}  // namespace Transport
}  // namespace CommonFiles
