#include "Loom/protocol/async_server.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "Loom/protocol/payload.h"
#include "fabric/error/error.h"

namespace Loom {
namespace protocol {

using CommonFiles::Transport::ByteRange;
using fabric::Serialization::ConstContainerPtr;
namespace Transport = CommonFiles::Transport;

namespace {

template <ReqType::Type Type>
Outbound Answer(id_t id, id_t unique_id, Error::type_t status, const ConstContainerPtr& result) {
  RespParamsTempl<Type> header;
  header.id = id;
  header.unique_id = unique_id;
  header.status = status;
  Outbound answer;
  // A result's small byte form is copied after the header, a bigger kept
  // one goes out from where it is; anything else is written after the
  // header. The payload container's class is final: its type alone tells
  // one, without the search of a cast.
  const fabric::Serialization::Container* held = result.get();
  const auto* payload = held && typeid(*held) == typeid(PayloadContainer)
                            ? static_cast<const PayloadContainer*>(held)
                            : nullptr;
  std::size_t small_size = 0;
  if (const unsigned char* small = payload ? payload->Small(small_size) : nullptr) {
    answer.fixed_size = EncodeHeader(Type, header, answer.fixed);
    std::memcpy(answer.fixed + answer.fixed_size, small, small_size);
    answer.fixed_size += small_size;
  } else if (!result || (payload && payload->Share(answer.body, result)))
    answer.fixed_size = EncodeHeader(Type, header, answer.fixed);
  else
    answer.head = Serialize(header, result);
  return answer;
}

Outbound StatusAnswer(ReqType::Type request, id_t id, id_t unique_id, Error::type_t status) {
  switch (request) {
    case ReqType::Command: return Answer<ReqType::CommandResp>(id, unique_id, status, nullptr);
    case ReqType::Event: return Answer<ReqType::EventResp>(id, unique_id, status, nullptr);
    case ReqType::IPCCommand:
      return Answer<ReqType::IPCCommandResp>(id, unique_id, status, nullptr);
    default: return Answer<ReqType::IPCEventResp>(id, unique_id, status, nullptr);
  }
}

}  // namespace

void Send(const Transport::AsyncTransportP& transport, const Outbound& message,
          Transport::IAsyncTransport::SendCallback done) {
  const unsigned char* first = message.head ? message.head->data() : message.fixed;
  const ByteRange head(first,
                       first + (message.head ? message.head->size() : message.fixed_size));
  const auto& body = message.body;
  if (body.count > 0) {
    ByteRange parts[2];
    for (int i = 0; i < body.count; ++i)
      parts[i] = ByteRange(body.data[i], body.data[i] + body.size[i]);
    transport->AsyncSendKept(head, parts, body.count, body.keep, std::move(done));
  } else {
    transport->AsyncSend(head, std::move(done));
  }
}

void AsyncServer::Init(const IAsyncServerHandlersP& handlers,
                       const Transport::AsyncTransportWeakP& transport) {
  {
    Locker locker(lock_);
    handlers_ = handlers;
    transport_ = transport;
  }
  ReadNext();
}

// A transport hands out an already buffered packet before AsyncRecv returns;
// the packet's handling then asks for the next one from inside this call.
// Looping here instead of recursing keeps the stack flat however many
// requests arrived together.
void AsyncServer::ReadNext() {
  unsigned state = state_.load();
  do {
    if (state & kShutDown) return;
  } while (!state_.compare_exchange_weak(
      state, state & kReceiving ? state | kReadAgain : state | kReceiving));
  // Another call is issuing the receive: it asks once more.
  if (state & kReceiving) return;
  for (;;) {
    Transport::AsyncTransportP transport = transport_.lock();
    if (transport) {
      // The server's pointer is made in the callback's own room, not
      // copied there: one reference count taken per request.
      transport->AsyncRecv(
          [self = shared_from_this()](const Transport::Error& outcome, ByteRange packet) {
            self->RecvHandler(outcome, packet);
          });
    }
    state = state_.load();
    bool again = false;
    do {
      again = transport && (state & kReadAgain) && !(state & kShutDown);
    } while (!state_.compare_exchange_weak(
        state, again ? state & ~kReadAgain : state & ~(kReceiving | kReadAgain)));
    if (!again) return;
  }
}

void AsyncServer::RecvHandler(const Transport::Error& outcome, ByteRange packet) {
  if (outcome.IsError()) {
    // The connection failed or ended: report it and read no more.
    Report(Error(outcome));
    return;
  }
  Received request;
  try {
    Dispatch(packet, request);
  } catch (const DeserializeError&) {
    Report(Error(Error::BadMessage, "Internal data deserialize error"));
  } catch (const fabric::Error& e) {
    Report(Error(Error::ProcessingError, e.what()));
    FailRequest(request);
  } catch (const std::exception& e) {
    Report(Error(Error::ProcessingError, e.what()));
    FailRequest(request);
  } catch (...) {
    Report(Error(Error::ProcessingError, "Unknown exception"));
    FailRequest(request);
  }
  ReadNext();
}

void AsyncServer::Dispatch(ByteRange packet, Received& request) {
  const unsigned char* cursor = packet.first;
  request.type = DeserializeEnum<ReqType::Type>(cursor, packet.second);
  switch (request.type) {
    case ReqType::Command:
    case ReqType::Event: {
      ReqParams header;
      Deserialize(header, cursor, packet.second);
      const ConstContainerPtr payload = create_container(cursor, packet.second);
      request.id = header.id;
      request.unique_id = header.unique_id;
      request.serial = PushToQueue(header.unique_id);
      if (request.type == ReqType::Command)
        handlers_->OnCommand(header.protocol_id, header.id, header.task_id,
                             header.runtime_task_id, header.unique_id, payload);
      else
        handlers_->OnEvent(header.protocol_id, header.id, header.task_id, header.runtime_task_id,
                           header.unique_id, payload);
      return;
    }
    case ReqType::IPCCommand:
    case ReqType::IPCEvent: {
      IPCReqParams header;
      Deserialize(header, cursor, packet.second);
      const ConstContainerPtr payload = create_container(cursor, packet.second);
      request.id = header.id;
      request.unique_id = header.unique_id;
      request.serial = PushToQueue(header.unique_id);
      if (request.type == ReqType::IPCCommand)
        handlers_->OnIPCCommand(header.id, header.unique_id, payload);
      else
        handlers_->OnIPCEvent(header.id, header.unique_id, payload);
      return;
    }
    default:
      Report(Error(Error::BadMessage, "Unknown command id"));
      return;
  }
}

std::uint64_t AsyncServer::PushToQueue(id_t unique_id) {
  Locker locker(lock_);
  queue_.push_back(Waiting{unique_id, next_serial_});
  return next_serial_++;
}

void AsyncServer::FailRequest(const Received& request) {
  if (request.serial == 0) return;
  const Outbound answer =
      StatusAnswer(request.type, request.id, request.unique_id, Error::ProcessingError);
  Outgoing out;
  {
    Locker locker(lock_);
    if (state_.load() & kShutDown) return;
    auto it = std::find_if(queue_.begin(), queue_.end(),
                           [&](const Waiting& w) { return w.serial == request.serial; });
    // Answered before the handler threw: nothing more to send.
    if (it == queue_.end()) return;
    out = TakeLocked(it);
  }
  SendOut(std::move(out), answer);
}

void AsyncServer::ProcessQueue(id_t unique_id, const Outbound& answer) {
  Outgoing out;
  {
    Locker locker(lock_);
    if (state_.load() & kShutDown) return;
    auto it = std::find_if(queue_.begin(), queue_.end(),
                           [&](const Waiting& w) { return w.unique_id == unique_id; });
    if (it != queue_.end()) out = TakeLocked(it);
  }
  if (!out.taken) {
    Report(Error(Error::IdMismatch, "Can`t find unique_id in queue"));
    return;
  }
  SendOut(std::move(out), answer);
}

AsyncServer::Outgoing AsyncServer::TakeLocked(std::deque<Waiting>::iterator entry) {
  // Answers mostly come in the order of their requests: the front goes
  // without the general erase's shifting.
  if (entry == queue_.begin())
    queue_.pop_front();
  else
    queue_.erase(entry);
  return Outgoing{true, transport_.lock(), handlers_};
}

void AsyncServer::SendOut(Outgoing&& out, const Outbound& answer) {
  // Without the lock: the transport may complete the send at once, and the
  // completion reports to the handlers, which may answer again.
  if (!out.transport) return;  // the connection is gone: the answer is dropped
  // The completion takes the handlers over: no reference count is paid
  // twice for them.
  auto done = [handlers = std::move(out.handlers)](const Transport::Error& outcome) {
    try {
      ErrorConvert(outcome, [&handlers](const Error& error) { handlers->OnError(error); });
    } catch (...) {
      // The write's outcome is only a report; the transport goes on.
    }
  };
  Send(out.transport, answer, std::move(done));
}

void AsyncServer::Report(const Error& error) {
  // A handler's own failure while being told about one must not take down
  // the loop that delivered it.
  try {
    handlers_->OnError(error);
  } catch (...) {
  }
}

void AsyncServer::SendCommandRes(id_t id, id_t unique_id, const ConstContainerPtr& result) {
  ProcessQueue(unique_id, Answer<ReqType::CommandResp>(id, unique_id, Error::NoError, result));
}

void AsyncServer::SendIPCCommandRes(id_t id, id_t unique_id, const ConstContainerPtr& result) {
  ProcessQueue(unique_id, Answer<ReqType::IPCCommandResp>(id, unique_id, Error::NoError, result));
}

void AsyncServer::SendStatusCommand(id_t id, id_t unique_id, Error::type_t status) {
  ProcessQueue(unique_id, Answer<ReqType::CommandResp>(id, unique_id, status, nullptr));
}

void AsyncServer::SendStatusEvent(id_t id, id_t unique_id, Error::type_t status) {
  ProcessQueue(unique_id, Answer<ReqType::EventResp>(id, unique_id, status, nullptr));
}

void AsyncServer::SendStatusIPCCommand(id_t id, id_t unique_id, Error::type_t status) {
  ProcessQueue(unique_id, Answer<ReqType::IPCCommandResp>(id, unique_id, status, nullptr));
}

void AsyncServer::SendStatusIPCEvent(id_t id, id_t unique_id, Error::type_t status) {
  ProcessQueue(unique_id, Answer<ReqType::IPCEventResp>(id, unique_id, status, nullptr));
}

void AsyncServer::Shutdown() {
  Transport::AsyncTransportP transport;
  state_.fetch_or(kShutDown);
  {
    Locker locker(lock_);
    transport = transport_.lock();
  }
  // Outside the lock: the transport takes its own, and the loop thread may
  // hold that one while delivering to this server.
  if (transport) transport->Shutdown();
}

}  // namespace protocol
}  // namespace Loom
