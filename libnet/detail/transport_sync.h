// The blocking packet transport over a connected socket.
#pragma once

#include <chrono>
#include <memory>

#include "common_files/transport/packet_framing.h"
#include "common_files/transport/sync_transport.h"
#include "libnet/detail/transport_buffer.h"
#include "libnet/fd_io.h"
#include "libnet/lock.h"

namespace Net {
namespace detail {

// Send and Recv each hold the transport's lock for their whole run, so a Send
// from another thread waits while a Recv blocks. Both throw Net::Error; a
// failure leaves the socket open and what was buffered stays buffered.
//
// Without a deadline neither waits in poll on a blocking descriptor: the
// write or read itself waits. With one, the descriptor is non-blocking and
// every wait is a poll bounded by what is left of the call's deadline: a
// Send that cannot write all of its packet, or a Recv that has no whole
// packet, within the deadline throws Net::Error with ETIMEDOUT.
class Transport_Libnet_sync : public CommonFiles::Transport::ISyncTransport {
 public:
  // Switches the descriptor to blocking mode, or to non-blocking mode when a
  // `deadline` (above 0) bounds each call. Throws Net::Error for a null
  // descriptor.
  explicit Transport_Libnet_sync(std::shared_ptr<Fd_IO> fd,
                                 std::chrono::milliseconds deadline = std::chrono::milliseconds(0));

  // Writes the whole framed packet, however many writes it takes.
  // "Send() error : " + text when the wait for the socket fails, "Send error
  // : " + text when a write fails or the payload exceeds the packet limit.
  void Send(CommonFiles::Transport::ByteRange payload) override;
  // "Recv() error in poll : " + text when the wait fails; "Recv() error : "
  // + text when the read fails, "Data EOF" when the peer closed, and when the
  // peer announces a packet above the limit (then on every later call too:
  // the stream cannot be read on). "Recv() error : no answer within <n> ms"
  // when the deadline passes.
  CommonFiles::Transport::ByteRange Recv() override;

 private:
  typedef std::chrono::steady_clock Clock;

  // Waits for `mask` until `until` (no deadline: without limit). Returns
  // false when the deadline passed first; throws `prefix` + the error text
  // when the wait fails.
  bool Wait(short mask, Clock::time_point until, const char* prefix);

  std::chrono::milliseconds deadline_;
  std::shared_ptr<Fd_IO> fd_;
  TransportBuffer_Libnet buffer_;
  CommonFiles::Transport::ProtocolReader<TransportBuffer_Libnet> reader_;
  TransportBuffer_Libnet send_buffer_;
  int small_packets_ = 0;  // packets below kSyncReadChunk received in a row
  // Nothing under it calls out: it need not be recursive.
  Lock<false> lock_;
};

}  // namespace detail
}  // namespace Net
