#include "libnet/detail/transport_sync.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>

#include "common_files/exception.h"
#include "libnet/detail/packet_limit.h"
#include "libnet/detail/syscall.h"
#include "libnet/error.h"
#include "libnet/limits.h"
#include "libnet/request_deadline.h"

namespace Net {
namespace detail {

using CommonFiles::Transport::ByteRange;

namespace {

// Sets a socket's receive or send time-out; false when the descriptor is no
// socket (or takes none).
bool SetSocketTimeout(int fd, int option, std::chrono::microseconds limit) {
  timeval value{};
  value.tv_sec = static_cast<time_t>(limit.count() / 1000000);
  value.tv_usec = static_cast<suseconds_t>(limit.count() % 1000000);
  return ::setsockopt(fd, SOL_SOCKET, option, &value, sizeof value) == 0;
}

}  // namespace

Transport_Libnet_sync::Transport_Libnet_sync(std::shared_ptr<Fd_IO> fd,
                                             std::chrono::milliseconds deadline)
    : deadline_(deadline), fd_(fd), reader_(buffer_) {
  if (!fd_) throw Error("Transport over no descriptor");
  if (deadline_.count() > 0) {
    const int socket = fd_->get_fd();
    socket_timed_ = SetSocketTimeout(socket, SO_RCVTIMEO, deadline_) &&
                    SetSocketTimeout(socket, SO_SNDTIMEO, deadline_);
    receive_limit_ = send_limit_ = deadline_;
  }
  fd_->Block(deadline_.count() <= 0 || socket_timed_);
  wait_in_poll_ = on_one_processor();
}

bool Transport_Libnet_sync::Bound(int option, std::chrono::microseconds& current,
                                  Clock::time_point until) {
  if (deadline_.count() <= 0) return true;
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now());
  if (left.count() <= 0) return false;
  // Set again only when the socket's limit is a millisecond off what is
  // left: once per call that needs more than one read or write, and not on
  // the next call, which starts with about the whole deadline left.
  const auto off = current > left ? current - left : left - current;
  if (off > std::chrono::milliseconds(1)) {
    if (!SetSocketTimeout(fd_->get_fd(), option, left))
      throw Error("setsockopt() : " + CommonFiles::Util::GetErrnoMsg(errno), errno);
    current = left;
  }
  return true;
}

std::chrono::milliseconds Transport_Libnet_sync::Limit() const {
  const std::chrono::milliseconds call = CallDeadline();
  return call.count() > 0 && call < deadline_ ? call : deadline_;
}

Transport_Libnet_sync::Clock::time_point Transport_Libnet_sync::Until() const {
  // Without a deadline the clock is not read: Wait then waits without limit.
  return deadline_.count() > 0 ? Clock::now() + Limit() : Clock::time_point();
}

bool Transport_Libnet_sync::Wait(short mask, Clock::time_point until, const char* prefix) {
  int limit = -1;
  if (deadline_.count() > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    limit = left > INT_MAX ? INT_MAX : static_cast<int>(left);
  }
  const int waited = fd_->Poll(mask, limit);
  if (waited == IoResult::Timeout) return deadline_.count() <= 0;
  if (waited != 0 && waited != IoResult::Retry)
    throw Error(prefix + fd_->LastErrStr(), fd_->LastErrno());
  return true;
}

bool Transport_Libnet_sync::AwaitPatiently(Clock::time_point& until) {
  for (;;) {
    if (WaitCancelled()) throw Error("Recv() error : the wait was interrupted", EINTR);
    const Clock::time_point now = Clock::now();
    if (deadline_.count() > 0 && now >= until) {
      // The whole deadline has passed without the answer: the peer may
      // still be at work on it (the thread's patience asks it), or hang.
      if (!PatienceLetsWait()) {
        if (WaitCancelled()) throw Error("Recv() error : the wait was interrupted", EINTR);
        return false;
      }
      until = Clock::now() + Limit();
      continue;
    }
    auto slice = std::chrono::duration_cast<std::chrono::milliseconds>(kPatienceSlice);
    if (deadline_.count() > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now) +
                        std::chrono::milliseconds(1);
      if (left < slice) slice = left;
    }
    const int waited = fd_->Poll(PollMask::Read, static_cast<int>(slice.count()));
    if (waited == IoResult::Timeout || waited == IoResult::Retry) continue;
    if (waited != 0) throw Error("Recv() error in poll : " + fd_->LastErrStr(), fd_->LastErrno());
    return true;
  }
}

void Transport_Libnet_sync::Send(ByteRange payload) {
  Locker guard(lock_);
  const std::size_t length = static_cast<std::size_t>(payload.second - payload.first);
  if (!CommonFiles::Transport::IsValidPacketLength(length))
    throw Error("Send error : " + PacketLimitText(length));

  // The length field and the caller's bytes leave together in one gathered
  // write, with no framed copy in between.
  unsigned char field[CommonFiles::Transport::kPacketLengthFieldSize];
  CommonFiles::Transport::PutPacketLength(static_cast<std::uint32_t>(length), field);
  iovec vectors[2] = {{field, sizeof field},
                      {const_cast<unsigned char*>(payload.first), length}};
  iovec* next = vectors;
  int count = length ? 2 : 1;

  const Clock::time_point until = Until();
  while (count > 0) {
    std::size_t written = 0;
    if (socket_timed_ && !Bound(SO_SNDTIMEO, send_limit_, until))
      throw Error("Send() error : the peer took no more within " +
                      std::to_string(Limit().count()) + " ms",
                  ETIMEDOUT);
    const int result = fd_->WriteV(next, count, written);
    if (result == IoResult::Retry) {
      // The peer takes no more now: wait until it does, within the deadline
      // (a socket with a time-out has waited in the write already).
      if (!socket_timed_ && !Wait(PollMask::Write, until, "Send() error : "))
        throw Error("Send() error : the peer took no more within " +
                        std::to_string(Limit().count()) + " ms",
                    ETIMEDOUT);
      continue;
    }
    if (result != IoResult::Done)
      throw Error("Send error : " + fd_->LastErrStr(), fd_->LastErrno());
    // A signal may cut a large write short; the rest follows, so the peer
    // never sees half a packet reported as sent.
    while (count > 0 && written >= next->iov_len) {
      written -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + written;
      next->iov_len -= written;
    }
  }
}

ByteRange Transport_Libnet_sync::Recv() {
  Locker guard(lock_);
  return receive_locked();
}

ByteRange Transport_Libnet_sync::RecvKept(std::shared_ptr<const void>& keep) {
  Locker guard(lock_);
  const ByteRange packet = receive_locked();
  if (static_cast<std::size_t>(packet.second - packet.first) >= kSyncReadChunk)
    keep = buffer_.keeper();
  else
    keep.reset();
  return packet;
}

ByteRange Transport_Libnet_sync::receive_locked() {
  // A packet handed out with its storage may still be read there.
  buffer_.detach_if_kept();
  // The range handed out last expires now. A buffer that grew for a big
  // packet keeps its memory while big packets keep coming (regrowing it for
  // each would cost more than the packet's own transfer) and gives it back
  // after a run of small ones.
  if (small_packets_ >= kSyncShrinkAfterSmallPackets)
    buffer_.shrink_if_idle(kSyncShrinkCapacity, kSyncReadChunk - 1);
  ByteRange packet{nullptr, nullptr};
  Clock::time_point until = Until();
  for (;;) {
    if (reader_.try_process_next_packet(packet)) {
      const auto length = static_cast<std::size_t>(packet.second - packet.first);
      small_packets_ = length < kSyncReadChunk ? small_packets_ + 1 : 0;
      return packet;
    }
    if (reader_.oversized())
      throw Error("Recv() error : " + PacketLimitText(reader_.get_next_packet_len()), EMSGSIZE);
    // What the packet at the front still lacks, in one read when the socket
    // has it: the buffer grows once for a big packet, not once per chunk.
    unsigned int want = kSyncReadChunk;
    if (buffer_.size() >= CommonFiles::Transport::kPacketLengthFieldSize) {
      const std::uint64_t missing = std::uint64_t{CommonFiles::Transport::kPacketLengthFieldSize} +
                                    reader_.get_next_packet_len() - buffer_.size();
      if (missing > want) want = static_cast<unsigned int>(missing);
    }
    for (;;) {
      // The wait is the read itself, bounded by the socket's receive
      // time-out: one system call per answer. A reader asleep in read on a
      // local stream socket is also woken when the peer takes the request
      // this side sent (the kernel signals write space on the same queue,
      // whatever the sleeper waits for) and goes back to sleep; a poll for
      // input sleeps through that, but costs a system call of its own on
      // every answer. With other processors to run on, that call measured
      // dearer than the extra wake-up; on one processor the wake-up
      // preempts the peer in the middle of its answer, and poll measured
      // cheaper (docs/performance.md). A descriptor that is no socket
      // waits in poll.
      bool waited = true;
      if (PatientWait()) {
        if (!AwaitPatiently(until))
          throw Error("Recv() error : no answer within " + std::to_string(Limit().count()) +
                          " ms, and the peer did not show it is still at work",
                      ETIMEDOUT);
      } else if (wait_in_poll_ || (!socket_timed_ && deadline_.count() > 0))
        waited = Wait(PollMask::Read, until, "Recv() error in poll : ");
      else if (socket_timed_)
        waited = Bound(SO_RCVTIMEO, receive_limit_, until);
      if (!waited)
        throw Error("Recv() error : no answer within " + std::to_string(Limit().count()) +
                        " ms",
                    ETIMEDOUT);
      const int result = fd_->Read(buffer_.get_read_buffer(want), want);
      if (result == IoResult::Done) break;
      if (result != IoResult::Retry)
        throw Error("Recv() error : " + fd_->LastErrStr(), fd_->LastErrno());
    }
  }
}

}  // namespace detail
}  // namespace Net
