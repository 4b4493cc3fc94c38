#include "libnet/detail/transport_sync.h"

#include "libnet/detail/packet_limit.h"
#include "libnet/error.h"
#include "libnet/limits.h"

namespace Net {
namespace detail {

using CommonFiles::Transport::ByteRange;

Transport_Libnet_sync::Transport_Libnet_sync(std::shared_ptr<Fd_IO> fd)
    : fd_(fd), reader_(buffer_) {
  if (!fd_) throw Error("Transport over no descriptor");
  fd_->Block(true);
}

void Transport_Libnet_sync::Send(ByteRange payload) {
  Locker<Lock<true>> guard(lock_);
  const std::size_t length = static_cast<std::size_t>(payload.second - payload.first);
  if (!CommonFiles::Transport::IsValidPacketLength(length))
    throw Error("Send error : " + PacketLimitText(length));

  TransportBuffer_Libnet framed;
  CommonFiles::Transport::ProtocolWriter<TransportBuffer_Libnet>(framed).add_packet(
      payload.first, payload.second);
  MemBuff out = framed.get_buffer();

  while (out.Length() > 0) {
    if (fd_->Poll(PollMask::Write, -1) != 0)
      throw Error("Send() error : " + fd_->LastErrStr(), fd_->LastErrno());
    int written = 0;
    int result = fd_->Write(out, written);
    if (result == 1) continue;  // would block: wait again
    if (result != 0) throw Error("Send error : " + fd_->LastErrStr(), fd_->LastErrno());
    // A signal may cut a large write short; the rest follows, so the peer
    // never sees half a packet reported as sent.
    out.Erase(written);
  }
}

ByteRange Transport_Libnet_sync::Recv() {
  Locker<Lock<true>> guard(lock_);
  // The range handed out last expires now, so a buffer that once held a big
  // packet can give its memory back.
  buffer_.shrink_if_idle(kSyncShrinkCapacity, kSyncReadChunk - 1);
  ByteRange packet{nullptr, nullptr};
  for (;;) {
    if (reader_.try_process_next_packet(packet)) return packet;
    if (reader_.oversized())
      throw Error("Recv() error : " + PacketLimitText(reader_.get_next_packet_len()), EMSGSIZE);
    for (;;) {
      int waited = fd_->Poll(PollMask::Read, -1);
      if (waited == 1) continue;
      if (waited != 0)
        throw Error("Recv() error in poll : " + fd_->LastErrStr(), fd_->LastErrno());
      int result = fd_->Read(buffer_.get_buffer(), kSyncReadChunk);
      if (result == 0) break;
      if (result == 1) continue;
      throw Error("Recv() error : " + fd_->LastErrStr(), fd_->LastErrno());
    }
  }
}

}  // namespace detail
}  // namespace Net
