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
// The descriptor is blocking, and every wait is in the read or write
// itself. With a `deadline` a socket's receive and send time-outs bound each
// read and write by what is left of the call's deadline (the transport's, or
// the calling thread's shorter ScopedCallDeadline) (a descriptor that
// is no socket is made non-blocking instead and waits in poll): a Send that
// cannot write all of its packet, or a Recv that has no whole packet, within
// the deadline throws Net::Error with ETIMEDOUT. A Recv under the calling
// thread's patience (ScopedPatience, libnet/request_deadline.h) waits on
// past the deadline while the patience says the peer is at work, and ends
// with Net::Error EINTR when its cancel flag is raised.
class Transport_Libnet_sync : public CommonFiles::Transport::ISyncTransport {
 public:
  // Switches the descriptor to blocking mode (non-blocking when a
  // `deadline` above 0 bounds each call and it is no socket), and sets a
  // socket's time-outs to the deadline. Throws Net::Error for a null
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
  // A packet of at least kSyncReadChunk bytes is handed out with the
  // receive buffer's storage as `keep` (the next receive then reads into a
  // new one while the caller holds it); a smaller one without (copying it
  // costs less than a buffer pinned for it).
  CommonFiles::Transport::ByteRange RecvKept(std::shared_ptr<const void>& keep) override;

 private:
  typedef std::chrono::steady_clock Clock;

  // A call's deadline: the transport's, or the calling thread's shorter one
  // (ScopedCallDeadline).
  std::chrono::milliseconds Limit() const;
  // When a call that starts now must end: the call's deadline from now on,
  // or nothing in particular without a deadline.
  Clock::time_point Until() const;
  // Waits for `mask` until `until` (no deadline: without limit). Returns
  // false when the deadline passed first; throws `prefix` + the error text
  // when the wait fails.
  bool Wait(short mask, Clock::time_point until, const char* prefix);
  // Brings the socket's `option` time-out (SO_RCVTIMEO, SO_SNDTIMEO), now
  // `current`, to what is left until `until` when it is a millisecond off.
  // False when nothing is left; throws "setsockopt() : " + text.
  bool Bound(int option, std::chrono::microseconds& current, Clock::time_point until);
  // The wait for an answer under the calling thread's patience
  // (ScopedPatience): in slices that look at its cancel flag (Net::Error
  // EINTR once raised), asking it whether to wait on each time `until`
  // passes, which then moves a deadline on. True once there is something
  // to read; false when the patience lets the wait end.
  bool AwaitPatiently(Clock::time_point& until);
  CommonFiles::Transport::ByteRange receive_locked() REQUIRES(lock_);

  std::chrono::milliseconds deadline_;
  std::shared_ptr<Fd_IO> fd_;
  // The deadline is kept by the socket's own time-outs (a blocking read or
  // write returns when they pass), which are now these.
  bool socket_timed_ = false;
  // Answers are waited for in poll rather than in the read (see Recv).
  bool wait_in_poll_ = false;
  std::chrono::microseconds receive_limit_ GUARDED_BY(lock_){0};
  std::chrono::microseconds send_limit_ GUARDED_BY(lock_){0};
  // Nothing under it calls out.
  Lock lock_;
  TransportBuffer_Libnet buffer_ GUARDED_BY(lock_);
  CommonFiles::Transport::ProtocolReader<TransportBuffer_Libnet> reader_ GUARDED_BY(lock_);
  int small_packets_ GUARDED_BY(lock_) = 0;  // packets below kSyncReadChunk received in a row
};

}  // namespace detail
}  // namespace Net
