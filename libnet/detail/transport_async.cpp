#include "libnet/detail/transport_async.h"

#include <algorithm>
#include <vector>

#include "libnet/connector.h"
#include "libnet/detail/packet_limit.h"
#include "libnet/error.h"
#include "libnet/limits.h"

namespace Net {
namespace detail {

using CommonFiles::Transport::ByteRange;
using CommonFiles::Transport::Error;
using CommonFiles::Transport::ErrorReason;

typedef Locker Guard;

namespace {

const char kCommunicationError[] = "Communication error";
const char kClosedNow[] = "The connection was closed";
const ByteRange kNoPayload{nullptr, nullptr};

// False, with the reason in `error`, when `payload` cannot be framed.
bool CheckPayload(ByteRange payload, std::string& error) {
  if (payload.second < payload.first) {
    error = "Send error : invalid payload range";
    return false;
  }
  const auto length = static_cast<std::size_t>(payload.second - payload.first);
  if (!CommonFiles::Transport::IsValidPacketLength(length)) {
    error = "Send error : " + PacketLimitText(length);
    return false;
  }
  return true;
}

// Frames `payload` into a fresh buffer; false, with the reason in `error`,
// when it cannot be framed.
bool Frame(ByteRange payload, MemBuff& framed, std::string& error) {
  if (!CheckPayload(payload, error)) return false;
  TransportBuffer_Libnet buffer;
  CommonFiles::Transport::ProtocolWriter<TransportBuffer_Libnet>(buffer).add_packet(
      payload.first, payload.second);
  framed = buffer.get_buffer();
  return true;
}

}  // namespace

// Asynchronous transport.

Transport_Libnet_async::Transport_Libnet_async(std::weak_ptr<IPoller> poller,
                                               std::shared_ptr<Fd_IO> fd, ReadTimeoutRule rule,
                                               ServerLimits limits)
    : poller_(poller),
      read_timeout_rule_(rule),
      limits_(limits),
      reader_(buffer_),
      fd_(std::move(fd)) {
  if (!fd_) throw Net::Error("Transport over no descriptor");
}

bool Transport_Libnet_async::oversized_locked() const {
  return reader_.oversized() ||
         (buffer_.size() >= CommonFiles::Transport::kPacketLengthFieldSize &&
          reader_.get_next_packet_len() > limits_.max_packet);
}

std::string Transport_Libnet_async::oversized_text_locked() const {
  const std::uint64_t limit = std::min<std::uint64_t>(limits_.max_packet,
                                                      CommonFiles::Transport::kMaxPacketLength);
  return "Recv() error : " + PacketLimitText(reader_.get_next_packet_len(), limit);
}

void Transport_Libnet_async::unqueued_locked(std::size_t size) {
  unsent_ = unsent_ > size ? unsent_ - size : 0;
  account_locked();
}

Transport_Libnet_async::~Transport_Libnet_async() {
  if (limits_.budget) limits_.budget->held -= counted_;
}

void Transport_Libnet_async::account_locked() {
  if (!limits_.budget) return;
  // A read under way appends to the buffer without the lock: its size is
  // taken only while none is.
  if (!read_pending_) buffered_ = buffer_.size();
  const std::size_t now = buffered_ + unsent_;
  if (now >= counted_) {
    const std::size_t held = limits_.budget->held += now - counted_;
    std::size_t peak = limits_.budget->peak.load();
    while (held > peak && !limits_.budget->peak.compare_exchange_weak(peak, held)) {
    }
  } else {
    limits_.budget->held -= counted_ - now;
  }
  counted_ = now;
}

bool Transport_Libnet_async::over_budget_locked() const {
  return limits_.budget && limits_.budget->held.load() > limits_.budget->limit &&
         counted_ > kAsyncReadChunk;
}

std::string Transport_Libnet_async::spent_text() const {
  return "Recv() error : the server's budget of " + std::to_string(limits_.budget->limit) +
         " bytes is spent";
}

std::shared_ptr<AsyncFdDef> Transport_Libnet_async::get_new_fd() {
  Guard guard(lock_);
  return new_fd_locked();
}

std::shared_ptr<AsyncFdDef> Transport_Libnet_async::new_fd_locked() {
  auto fd = std::make_shared<AsyncFdDef>(poller_, shared_from_this(), fd_);
  current_ = fd;
  read_pending_ = false;  // a new descriptor has no read armed
  return fd;
}

std::shared_ptr<AsyncFdDef> Transport_Libnet_async::current_or_new() {
  std::shared_ptr<AsyncFdDef> fd = current_.lock();
  return fd ? fd : new_fd_locked();
}

void Transport_Libnet_async::AsyncSend(ByteRange payload, SendCallback done) {
  std::string error;
  if (!CheckPayload(payload, error)) {
    if (done) done(Error(ErrorReason::Failure, error));
    return;
  }
  iovec vectors[3] = {{nullptr, 0},
                      {const_cast<unsigned char*>(payload.first),
                       static_cast<std::size_t>(payload.second - payload.first)}};
  const int count = vectors[1].iov_len ? 2 : 1;
  send_vectors(vectors, count, nullptr, count, std::move(done));
}

void Transport_Libnet_async::AsyncSendKept(ByteRange head, const ByteRange* body, int count,
                                           std::shared_ptr<const void> keep, SendCallback done) {
  std::string error;
  std::size_t length = 0;
  const bool valid = count >= 0 && count <= kAsyncKeptPieces && CheckPayload(head, error);
  for (int i = 0; valid && i < count && error.empty(); ++i) CheckPayload(body[i], error);
  if (!valid || !error.empty()) {
    if (error.empty()) error = "Send error : invalid payload range";
    if (done) done(Error(ErrorReason::Failure, error));
    return;
  }
  // The length field, the head, the pieces.
  iovec vectors[2 + kAsyncKeptPieces] = {{nullptr, 0}};
  int used = 1;
  auto add = [&](ByteRange range) {
    const auto size = static_cast<std::size_t>(range.second - range.first);
    length += size;
    if (size) vectors[used++] = {const_cast<unsigned char*>(range.first), size};
  };
  add(head);
  const int kept = used;
  for (int i = 0; i < count; ++i) add(body[i]);
  if (!CommonFiles::Transport::IsValidPacketLength(length)) {
    if (done) done(Error(ErrorReason::Failure, "Send error : " + PacketLimitText(length)));
    return;
  }
  send_vectors(vectors, used, kept < used ? std::move(keep) : nullptr, kept, std::move(done));
}

void Transport_Libnet_async::send_vectors(iovec* vectors, int count,
                                          std::shared_ptr<const void> keep, int kept,
                                          SendCallback done) {
  std::size_t length = 0;
  for (int i = 1; i < count; ++i) length += vectors[i].iov_len;
  unsigned char field[CommonFiles::Transport::kPacketLengthFieldSize];
  CommonFiles::Transport::PutPacketLength(static_cast<std::uint32_t>(length), field);
  vectors[0] = {field, sizeof field};

  Guard guard(lock_);
  std::string failure;
  try {
    // Under the lock, so that the packets leave in the order of the calls
    // even when several threads send. Nothing queued: straight from the
    // caller's bytes to the socket.
    std::shared_ptr<AsyncFdDef> fd = current_or_new();
    switch (fd->WriteNow(vectors, count, std::move(keep), kept)) {
      case AsyncFdHandlerDef::WriteNowResult::Queued: {
        const std::size_t held = length + sizeof field + kQueuedSendOverhead;
        send_callbacks_.push_back(std::move(done));
        queued_sizes_.push_back(held);
        unsent_ += held;
        account_locked();
        return;
      }
      case AsyncFdHandlerDef::WriteNowResult::Written:
        guard.unlock();
        if (done) done(Error());
        return;
      case AsyncFdHandlerDef::WriteNowResult::Failed:
        failure = fd->LastErrStr();
        break;
    }
  } catch (const Net::Error& e) {
    failure = e.what();
  }
  guard.unlock();
  if (done) done(Error(ErrorReason::Failure, failure));
}

void Transport_Libnet_async::AsyncSend(MemBuff packet, SendCallback done) {
  Guard guard(lock_);
  const auto size = std::max(static_cast<std::size_t>(packet.Length()), packet.Capacity()) +
                    kQueuedSendOverhead;
  send_callbacks_.push_back(std::move(done));
  queued_sizes_.push_back(size);
  unsent_ += size;
  account_locked();
  std::string failure;
  try {
    // Queued under the lock, so that the packets leave in the order of the
    // callbacks even when several threads send.
    current_or_new()->AsyncWrite(packet);
    return;
  } catch (const Net::Error& e) {
    failure = e.what();
  }
  SendCallback mine = std::move(send_callbacks_.back());
  send_callbacks_.pop_back();
  queued_sizes_.pop_back();
  unqueued_locked(size);
  guard.unlock();
  if (mine) mine(Error(ErrorReason::Failure, failure));
}

void Transport_Libnet_async::deliver(const RecvCallback& callback, ByteRange packet) {
  // Ends the delivery also when the callback throws; a read asked for
  // meanwhile starts then.
  struct Delivery {
    Transport_Libnet_async& transport;
    ~Delivery() { transport.end_delivery(); }
  } delivery{*this};
  if (callback) callback(Error(), packet);
}

void Transport_Libnet_async::end_delivery() {
  std::shared_ptr<AsyncFdDef> fd;
  {
    Guard guard(lock_);
    if (--delivering_ > 0 || !read_deferred_) return;
    read_deferred_ = false;
    fd = current_or_new();
  }
  start_read(fd);
}

void Transport_Libnet_async::AsyncRecv(RecvCallback on_packet) {
  Guard guard(lock_);
  read_held_ = false;
  account_locked();  // packets handed out since
  if ((unsent_ > limits_.max_unsent || (unsent_ > kAsyncReadChunk && over_budget_locked())) &&
      !shutting_down_) {
    // The peer does not read its answers: its next request waits until it
    // has (WriteDone lets it go).
    recv_callback_ = std::move(on_packet);
    read_held_ = true;
    return;
  }
  if (!read_pending_) {
    if (spent_) {
      // The rest of the dropped request would be read as new packets.
      guard.unlock();
      if (on_packet) on_packet(Error(ErrorReason::Failure, spent_text()), kNoPayload);
      return;
    }
    if (oversized_locked()) {
      const std::string text = oversized_text_locked();
      guard.unlock();
      if (on_packet) on_packet(Error(ErrorReason::Failure, text), kNoPayload);
      return;
    }
    ByteRange packet;
    if (reader_.try_process_next_packet(packet)) {
      ++delivering_;
      guard.unlock();
      deliver(on_packet, packet);
      return;
    }
  }
  recv_callback_ = std::move(on_packet);
  // The read under way delivers to the callback given last.
  if (read_pending_ && !current_.expired()) return;
  std::shared_ptr<AsyncFdDef> fd = current_or_new();
  read_pending_ = true;
  if (delivering_ > 0) {
    // A read would append to the buffer that the range being delivered
    // points into: it starts when the delivery ends.
    read_deferred_ = true;
    return;
  }
  guard.unlock();
  // Armed without the transport's lock: whoever calls from another thread
  // then never holds it while waiting for the descriptor's.
  start_read(fd);
}

void Transport_Libnet_async::start_read(const std::shared_ptr<AsyncFdDef>& fd) {
  // While a read is pending nobody else touches the receive buffer: the
  // handle can be taken without the lock.
  try {
    fd->AsyncRead(buffer_.get_read_buffer(kAsyncReadChunk), kAsyncReadChunk);
  } catch (const Net::Error& e) {
    fail_receive(Error(ErrorReason::Failure, e.what()));
  }
}

void Transport_Libnet_async::fail_receive(const Error& error) {
  RecvCallback callback;
  {
    Guard guard(lock_);
    read_pending_ = false;
    read_deferred_ = false;
    read_held_ = false;
    callback.swap(recv_callback_);
  }
  if (callback) callback(error, kNoPayload);
}

void Transport_Libnet_async::ReadDone(FdWeak fd, MemBuff&) {
  Guard guard(lock_);
  read_pending_ = false;
  account_locked();
  // The bytes wait for the next AsyncRecv, or for the peer to read.
  if (!recv_callback_ || read_held_) return;
  if (oversized_locked()) {
    // The stream cannot be read on: no further read.
    const std::string text = oversized_text_locked();
    guard.unlock();
    fail_receive(Error(ErrorReason::Failure, text));
    return;
  }
  if (over_budget_locked() && reader_.empty()) {
    // An unfinished request that holds more than its share of a server
    // whose budget is spent: this connection ends, the others go on. Its
    // bytes are given back at once: left until the transport goes, they
    // would count against the others and end them too.
    buffer_ = TransportBuffer_Libnet();
    spent_ = true;
    account_locked();
    guard.unlock();
    fail_receive(Error(ErrorReason::Failure, spent_text()));
    return;
  }
  ByteRange packet;
  if (reader_.try_process_next_packet(packet)) {
    RecvCallback callback;
    callback.swap(recv_callback_);
    ++delivering_;
    guard.unlock();
    deliver(callback, packet);
    return;
  }
  std::shared_ptr<AsyncFdDef> async = fd.lock();
  if (!async) return;
  read_pending_ = true;
  guard.unlock();
  start_read(async);
}

void Transport_Libnet_async::close_locked() {
  if (std::shared_ptr<AsyncFdDef> fd = current_.lock())
    fd->Close();
  else
    fd_->Close();
}

void Transport_Libnet_async::WriteDone(FdWeak, MemBuff&) {
  SendCallback callback;
  RecvCallback held;
  {
    Guard guard(lock_);
    // Empty when an error event has failed every pending send already.
    if (!send_callbacks_.empty()) {
      callback = std::move(send_callbacks_.front());
      send_callbacks_.pop_front();
      unqueued_locked(queued_sizes_.front());
      queued_sizes_.pop_front();
    }
    if (shutting_down_ && send_callbacks_.empty()) close_locked();
    // The peer has read enough: its next request may come.
    if (read_held_ && unsent_ <= limits_.max_unsent) {
      read_held_ = false;
      held.swap(recv_callback_);
    }
  }
  if (callback) callback(Error());
  if (held) AsyncRecv(std::move(held));
}

void Transport_Libnet_async::call_error_callback(FdWeak fd, ErrorReason::Type reason) {
  std::shared_ptr<AsyncFdDef> async = fd.lock();
  const Error error(reason, async ? async->LastErrStr() : std::string());
  std::list<SendCallback> failed;
  bool held = false;
  {
    Guard guard(lock_);
    failed.swap(send_callbacks_);
    queued_sizes_.clear();
    unsent_ = 0;
    account_locked();
    // No WriteDone will come for these: a shutdown closes now.
    if (shutting_down_ && !failed.empty()) close_locked();
    held = read_held_;
  }
  for (auto& callback : failed)
    if (callback) callback(error);
  // A receive that waited for the peer to read never will get its packet.
  if (held) fail_receive(error);
}

void Transport_Libnet_async::WriteError(FdWeak fd) {
  call_error_callback(fd, ErrorReason::Failure);
}

void Transport_Libnet_async::WriteTimeout(FdWeak fd) {
  call_error_callback(fd, ErrorReason::Failure);
}

void Transport_Libnet_async::ReadError(FdWeak fd) {
  call_error_callback(fd, ErrorReason::Failure);
  std::shared_ptr<AsyncFdDef> async = fd.lock();
  fail_receive(Error(ErrorReason::Failure, async ? async->LastErrStr() : std::string()));
}

void Transport_Libnet_async::Eof(FdWeak fd) {
  call_error_callback(fd, ErrorReason::Failure);  // with "Data EOF"
  fail_receive(Error(ErrorReason::PeerClosed));
}

void Transport_Libnet_async::ReadTimeout(FdWeak fd) {
  if (read_timeout_rule_ == ReadTimeoutRule::MidPacket) {
    std::shared_ptr<AsyncFdDef> async = fd.lock();
    bool idle = false;
    {
      Guard guard(lock_);
      idle = buffer_.size() == 0 && recv_callback_ && !shutting_down_;
      if (idle && async) read_pending_ = true;
    }
    if (idle && async) return start_read(async);
  }
  call_error_callback(fd, ErrorReason::Timeout);
  std::shared_ptr<AsyncFdDef> async = fd.lock();
  fail_receive(Error(ErrorReason::Timeout, async ? async->LastErrStr() : std::string()));
}

void Transport_Libnet_async::Shutdown(FdWeak) {}

bool Transport_Libnet_async::Busy(FdWeak) const {
  Guard guard(lock_);
  return !send_callbacks_.empty();
}

void Transport_Libnet_async::Shutdown() {
  Guard guard(lock_);
  shutting_down_ = true;
  if (send_callbacks_.empty()) close_locked();
}

void Transport_Libnet_async::Abort() {
  std::list<SendCallback> failed;
  {
    Guard guard(lock_);
    shutting_down_ = true;
    close_locked();
    failed.swap(send_callbacks_);
    queued_sizes_.clear();
    unsent_ = 0;
    account_locked();
  }
  const Error error(ErrorReason::Failure, kClosedNow);
  for (auto& callback : failed)
    if (callback) callback(error);
  fail_receive(error);
}

// Client transport.

ClientTransport_Libnet::ClientTransport_Libnet(std::weak_ptr<IPoller> poller,
                                               const Net_addr<1>& address, int timeout)
    : poller_(poller), address_(address), timeout_(timeout) {}

std::shared_ptr<Transport_Libnet_async> ClientTransport_Libnet::inner() const {
  Guard guard(lock_);
  return connected_;
}

void ClientTransport_Libnet::Connect() {
  typedef Proxy::ConnectCallback_Proxy<LocalSocket> ConnectProxy;
  // Without the lock: the connect reports through on_connect or
  // on_connect_error before it returns, and they run queued callbacks.
  auto socket = std::make_shared<LocalSocket>(nullptr, timeout_, timeout_, -1, false);
  std::shared_ptr<ClientTransport_Libnet> self = shared_from_this();
  auto proxy = std::make_shared<ConnectProxy>(
      [self](std::shared_ptr<LocalSocket> s) { self->on_connect(s); },
      [self](std::shared_ptr<LocalSocket> s) { self->on_connect_error(s); });
  Connector<LocalSocket, ConnectProxy>(poller_).Connect(socket, address_, proxy);
}

void ClientTransport_Libnet::on_connect(std::shared_ptr<LocalSocket> socket) {
  auto transport = std::make_shared<Transport_Libnet_async>(poller_, socket);
  {
    Guard guard(lock_);
    if (!usable_) {
      // Aborted while it connected.
      socket->Close();
      return;
    }
    socket_ = socket;
    connected_ = transport;
  }
  process_wait_queue();
}

void ClientTransport_Libnet::on_connect_error(std::shared_ptr<LocalSocket> socket) {
  {
    Guard guard(lock_);
    // First: a failure callback below that sends again must meet a failed
    // client, not a queue that nobody drains any more.
    usable_ = false;
  }
  process_error_queue(Error(ErrorReason::Failure, socket->LastErrStr()));
}

void ClientTransport_Libnet::process_wait_queue() {
  // The queued packets go first, without the lock (a failing send calls its
  // callback at once); sends that arrive meanwhile queue behind them, until
  // a round finds the queue empty and hands the inner transport out.
  for (;;) {
    std::shared_ptr<Transport_Libnet_async> transport;
    std::list<std::pair<MemBuff, SendCallback>> queued;
    {
      Guard guard(lock_);
      transport = connected_;
      if (!transport) return;
      if (wait_queue_.empty()) {
        inner_ = transport;
        return;
      }
      queued.swap(wait_queue_);
    }
    for (auto& entry : queued) transport->AsyncSend(entry.first, std::move(entry.second));
  }
}

void ClientTransport_Libnet::process_error_queue(const Error& error) {
  std::list<std::pair<MemBuff, SendCallback>> queued;
  {
    Guard guard(lock_);
    queued.swap(wait_queue_);
  }
  for (auto& entry : queued)
    if (entry.second) entry.second(error);
}

void ClientTransport_Libnet::AsyncSend(ByteRange payload, SendCallback done) {
  std::shared_ptr<Transport_Libnet_async> transport;
  std::list<std::pair<MemBuff, SendCallback>> failed;
  {
    Guard guard(lock_);
    transport = inner_;
    if (!transport) {
      MemBuff framed;
      std::string error;
      if (!Frame(payload, framed, error)) {
        guard.unlock();
        if (done) done(Error(ErrorReason::Failure, error));
        return;
      }
      wait_queue_.emplace_back(framed, std::move(done));
      if (!usable_) failed.swap(wait_queue_);
    }
  }
  // Outside the lock: the inner transport may complete the send at once.
  if (transport) {
    transport->AsyncSend(payload, std::move(done));
    return;
  }
  for (auto& entry : failed)
    if (entry.second) entry.second(Error(ErrorReason::Failure, kCommunicationError));
}

void ClientTransport_Libnet::AsyncRecv(RecvCallback on_packet) {
  std::shared_ptr<Transport_Libnet_async> transport = inner();
  if (!transport) {
    if (on_packet) on_packet(Error(ErrorReason::Failure, kCommunicationError), kNoPayload);
    return;
  }
  transport->AsyncRecv(std::move(on_packet));
}

void ClientTransport_Libnet::Shutdown() {
  if (std::shared_ptr<Transport_Libnet_async> transport = inner()) transport->Shutdown();
}

void ClientTransport_Libnet::Abort() {
  std::shared_ptr<Transport_Libnet_async> transport;
  {
    Guard guard(lock_);
    transport = connected_;
    usable_ = false;
  }
  if (transport) transport->Abort();
  process_error_queue(Error(ErrorReason::Failure, kClosedNow));
}

}  // namespace detail
}  // namespace Net
