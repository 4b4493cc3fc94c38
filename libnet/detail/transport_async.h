// The asynchronous packet transports over local sockets (the factories are
// in libnet/async_transport.h). Packets are framed as described in
// common_files/transport/packet_framing.h.
//
// Locking. Each transport has one lock. No callback of a user is ever called
// with it held: sends completed at once and packets already buffered are
// handed out after it is released. The order is transport, then the asynchronous
// descriptor's handler, then the poll loop's data lock (and under that the
// timer queue's); nothing takes them the other way round (the handler
// reports to the transport after releasing its lock, the loop calls handlers
// without its data lock and timer events without the queue's lock), so sends
// and receives may come from any thread, timer events included.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <utility>

#include "common_files/transport/async_transport.h"
#include "common_files/transport/packet_framing.h"
#include "libnet/address.h"
#include "libnet/async_fd.h"
#include "libnet/async_transport.h"
#include "libnet/detail/transport_buffer.h"
#include "libnet/fd_io.h"
#include "libnet/local_socket.h"
#include "libnet/lock.h"

namespace Net {
namespace detail {

// Moves packets over a non-blocking connected descriptor through an
// asynchronous descriptor registered with the poller. Always owned by a
// shared_ptr; while a read or write is armed the poll loop keeps it alive.
class Transport_Libnet_async : public CommonFiles::Transport::IAsyncTransport,
                               public AsyncFdProtoDef,
                               public std::enable_shared_from_this<Transport_Libnet_async> {
 public:
  typedef CommonFiles::Transport::ByteRange ByteRange;
  typedef std::weak_ptr<AsyncFdDef> FdWeak;

  // What a read time-out of the descriptor means.
  enum class ReadTimeoutRule {
    // The receive fails: a client awaits an answer.
    Always,
    // Only a packet that stopped coming in half way fails the receive (and
    // the connection then ends); a server's client that is silent between
    // its requests is waited for again.
    MidPacket,
  };

  Transport_Libnet_async(std::weak_ptr<IPoller> poller, std::shared_ptr<Fd_IO> fd,
                         ReadTimeoutRule rule = ReadTimeoutRule::Always,
                         ServerLimits limits = {});
  // Gives back to the server's budget what this connection held.
  ~Transport_Libnet_async() override;

  // A payload above the packet limit, or a descriptor that cannot be armed
  // (closed after Shutdown, poll loop gone), fails the callback at once with
  // ErrorReason::Failure.
  void AsyncSend(ByteRange payload, SendCallback done) override;
  // What the socket does not take of the body at once stays where it is,
  // held by `keep`, until it is written. More than kAsyncKeptPieces pieces
  // fail the callback at once with ErrorReason::Failure.
  void AsyncSendKept(ByteRange head, const ByteRange* body, int count,
                     std::shared_ptr<const void> keep, SendCallback done) override;
  // One packet per call. The callback runs before this returns when a whole
  // packet is buffered (or the stream is broken), otherwise on the loop's
  // thread. Calling again while a read is under way only replaces the
  // callback. A peer that announces a packet above the limit fails the
  // receive ("Recv() error : packet of ..."), now and on every later call.
  void AsyncRecv(RecvCallback on_packet) override;
  // Closes at once when no send is pending, else after the last one ends.
  void Shutdown() override;
  // Closes at once; the pending sends fail with ErrorReason::Failure "The
  // connection was closed", then the waiting receive with the same. What
  // they held leaves the server's budget at once.
  void Abort() override;

  // Sends a buffer that holds one framed packet already; the buffer is
  // shared, not copied.
  void AsyncSend(MemBuff packet, SendCallback done);

  // Events of the asynchronous descriptor.
  void ReadDone(FdWeak fd, MemBuff& buffer) override;
  void WriteDone(FdWeak fd, MemBuff& buffer) override;
  void WriteError(FdWeak fd) override;
  void ReadError(FdWeak fd) override;
  void Eof(FdWeak fd) override;
  void ReadTimeout(FdWeak fd) override;
  void WriteTimeout(FdWeak fd) override;
  void Shutdown(FdWeak fd) override;
  // True while a send has not completed.
  bool Busy(FdWeak fd) const override;

  // A new asynchronous descriptor over the socket, now the current one.
  std::shared_ptr<AsyncFdDef> get_new_fd() EXCLUDES(lock_);
  // Fails every pending send with `reason` and the descriptor's last error
  // text, oldest first.
  void call_error_callback(FdWeak fd, CommonFiles::Transport::ErrorReason::Type reason);

 private:
  std::shared_ptr<AsyncFdDef> new_fd_locked() REQUIRES(lock_);
  std::shared_ptr<AsyncFdDef> current_or_new() REQUIRES(lock_);
  void close_locked() REQUIRES(lock_);
  // Frames and writes the vectors after the length field; see AsyncSendKept.
  // Vectors from `kept` on are held by `keep`.
  void send_vectors(iovec* vectors, int count, std::shared_ptr<const void> keep, int kept,
                    SendCallback done);
  // Hands `packet`, a range inside the receive buffer, to the callback
  // without the lock and without a copy; the caller has counted the delivery
  // in delivering_. No read appends to the buffer until every delivery has
  // ended, so the range stays valid while the callback runs, on any thread.
  void deliver(const RecvCallback& callback, ByteRange packet);
  void end_delivery() EXCLUDES(lock_);
  // Arms a read into the receive buffer; on failure the receive callback
  // gets it. Called without the lock.
  void start_read(const std::shared_ptr<AsyncFdDef>& fd) EXCLUDES(lock_);
  // Ends the receive with an error (no callback waiting: nothing happens).
  void fail_receive(const CommonFiles::Transport::Error& error) EXCLUDES(lock_);
  // The packet at the front announces more than the limits allow.
  bool oversized_locked() const REQUIRES(lock_);
  // "Recv() error : packet of ..." for the packet at the front.
  std::string oversized_text_locked() const REQUIRES(lock_);
  // A queued send of `size` bytes left the queue (written or failed).
  void unqueued_locked(std::size_t size) REQUIRES(lock_);
  // Brings the server's budget up to what this connection holds now.
  void account_locked() REQUIRES(lock_);
  // The server holds more than its budget and this connection more than
  // its allowance.
  bool over_budget_locked() const REQUIRES(lock_);
  // "Recv() error : the server's budget of <n> bytes is spent".
  std::string spent_text() const;

  std::weak_ptr<IPoller> poller_;
  const ReadTimeoutRule read_timeout_rule_;
  const ServerLimits limits_;
  mutable Lock lock_;
  std::list<SendCallback> send_callbacks_ GUARDED_BY(lock_);
  // What each send in send_callbacks_ holds (its bytes and
  // kQueuedSendOverhead), and their sum.
  std::list<std::size_t> queued_sizes_ GUARDED_BY(lock_);
  std::size_t unsent_ GUARDED_BY(lock_) = 0;
  // A receive waits for the peer to read its answers (recv_callback_ holds it).
  bool read_held_ GUARDED_BY(lock_) = false;
  // What this connection counts in the server's budget.
  std::size_t counted_ GUARDED_BY(lock_) = 0;
  std::size_t buffered_ GUARDED_BY(lock_) = 0;  // the receive buffer's size when last seen
  // The budget ended this connection's receive: its bytes are dropped and
  // the stream is read no further.
  bool spent_ GUARDED_BY(lock_) = false;
  RecvCallback recv_callback_ GUARDED_BY(lock_);
  // The reader and the bytes it reads: under the lock, or by the one read
  // pending (start_read), which nothing else touches meanwhile.
  TransportBuffer_Libnet buffer_;
  CommonFiles::Transport::ProtocolReader<TransportBuffer_Libnet> reader_ GUARDED_BY(lock_);
  std::weak_ptr<AsyncFdDef> current_ GUARDED_BY(lock_);
  const std::shared_ptr<Fd_IO> fd_;
  bool shutting_down_ GUARDED_BY(lock_) = false;
  bool read_pending_ GUARDED_BY(lock_) = false;
  int delivering_ GUARDED_BY(lock_) = 0;          // packets being handed out now
  bool read_deferred_ GUARDED_BY(lock_) = false;  // a read waits for the deliveries to end
};

// The client side: connects in Connect, queues sends until then, and hands
// everything to an inner Transport_Libnet_async once connected.
class ClientTransport_Libnet : public CommonFiles::Transport::IAsyncTransport,
                               public std::enable_shared_from_this<ClientTransport_Libnet> {
 public:
  typedef CommonFiles::Transport::ByteRange ByteRange;

  ClientTransport_Libnet(std::weak_ptr<IPoller> poller, const Net_addr<1>& address, int timeout);

  // Connects once (blocking); afterwards the client is connected or failed.
  // Must be owned by a shared_ptr.
  void Connect();
  // Before the connection: queued; after a failed one: ErrorReason::Failure
  // "Communication error".
  void AsyncSend(ByteRange payload, SendCallback done) override;
  // Without a connection: ErrorReason::Failure "Communication error", on the
  // calling thread.
  void AsyncRecv(RecvCallback on_packet) override;
  void Shutdown() override;
  // The connected transport's Abort; before the connection, the queued
  // sends fail and nothing more is sent.
  void Abort() override;

  void on_connect(std::shared_ptr<LocalSocket> socket);
  void on_connect_error(std::shared_ptr<LocalSocket> socket);
  // Hands the queued packets to the inner transport, in order, without the
  // lock.
  void process_wait_queue();
  // Fails every queued send with `error`, in order.
  void process_error_queue(const CommonFiles::Transport::Error& error);

 private:
  std::shared_ptr<Transport_Libnet_async> inner() const EXCLUDES(lock_);

  std::weak_ptr<IPoller> poller_;
  Net_addr<1> address_;
  mutable Lock lock_;
  // Set once connected; inner_ follows once the packets queued before the
  // connection have been handed to it.
  std::shared_ptr<Transport_Libnet_async> connected_ GUARDED_BY(lock_);
  std::shared_ptr<Transport_Libnet_async> inner_ GUARDED_BY(lock_);
  std::list<std::pair<MemBuff, SendCallback>> wait_queue_ GUARDED_BY(lock_);
  std::shared_ptr<LocalSocket> socket_ GUARDED_BY(lock_);
  bool usable_ GUARDED_BY(lock_) = true;
  int timeout_;
};

}  // namespace detail
}  // namespace Net
