#include "Loom/protocol/async_client.h"

#include <algorithm>
#include <utility>

namespace Loom {
namespace protocol {

using CommonFiles::Transport::ByteRange;
using fabric::Serialization::ConstContainerPtr;
namespace Transport = CommonFiles::Transport;

namespace {

const char kNoTransport[] = "Async client over no transport";
const char kNotShared[] = "Async client is not owned by a shared_ptr";
const char kUnknownType[] = "Unknown expected_type in top of the queue";
const char kQueueEmpty[] = "Waiting queue is empty";
const char kDataAfterEvent[] = "Unknown data after event response";
const char kUnknownUniqueId[] = "Received unique id doesn`t match to any in waiting queue";
const char kIdMismatch[] = "Received cmd id don`t match to expected cmd id";
const char kShortAnswer[] = "Internal data deserialize error";
const char kReceiveError[] = "receive error";
const char kUnknownFailure[] = "Unknown exception";

bool IsAnswer(ReqType::Type type) {
  return type == ReqType::CommandResp || type == ReqType::EventResp ||
         type == ReqType::IPCCommandResp || type == ReqType::IPCEventResp;
}

bool IsEventAnswer(ReqType::Type type) {
  return type == ReqType::EventResp || type == ReqType::IPCEventResp;
}

// A callback's failure has no caller to go to: the request it completes is
// finished either way, and the loop thread that delivered the answer must go
// on serving the others.
template <class Callback, class Arg>
void Invoke(const Callback& callback, const Arg& arg) noexcept {
  if (!callback) return;
  try {
    callback(arg);
  } catch (...) {
  }
}

}  // namespace

AsyncClient::AsyncClient(Transport::AsyncTransportP transport) : transport_(std::move(transport)) {
  if (!transport_) throw Error(Error::TransportError, kNoTransport);
}

// Waiting requests go with the queue, uncalled: their owner has let go.
AsyncClient::~AsyncClient() = default;

void AsyncClient::SendCommand(id_t protocol_id, id_t command_id, id_t first_id, id_t second_id,
                              const ConstContainerPtr& body, ResultCallback result,
                              ErrorCallback error) {
  CommandReq header;
  header.protocol_id = protocol_id;
  header.id = command_id;
  header.task_id = first_id;
  header.runtime_task_id = second_id;
  auto element = std::make_shared<element_t>();
  element->error_callback = std::move(error);
  element->result_callback = std::move(result);
  element->id = command_id;
  element->expected_type = ReqType::CommandResp;
  Send(header, body, element);
}

void AsyncClient::SendEvent(id_t protocol_id, id_t event_id, id_t first_id, id_t second_id,
                            const ConstContainerPtr& body, ErrorCallback done) {
  EventReq header;
  header.protocol_id = protocol_id;
  header.id = event_id;
  header.task_id = first_id;
  header.runtime_task_id = second_id;
  auto element = std::make_shared<element_t>();
  element->error_callback = std::move(done);
  element->id = event_id;
  element->expected_type = ReqType::EventResp;
  Send(header, body, element);
}

void AsyncClient::SendIPCCommand(id_t command_id, const ConstContainerPtr& body,
                                 ResultCallback result, ErrorCallback error) {
  IPCCommandReq header;
  header.id = command_id;
  auto element = std::make_shared<element_t>();
  element->error_callback = std::move(error);
  element->result_callback = std::move(result);
  element->id = command_id;
  element->expected_type = ReqType::IPCCommandResp;
  Send(header, body, element);
}

void AsyncClient::SendIPCEvent(id_t event_id, const ConstContainerPtr& body, ErrorCallback done) {
  IPCEventReq header;
  header.id = event_id;
  auto element = std::make_shared<element_t>();
  element->error_callback = std::move(done);
  element->id = event_id;
  element->expected_type = ReqType::IPCEventResp;
  Send(header, body, element);
}

// Every kind of request reaches the client through a weak proxy: a strong
// reference held by the transport's pending send would tie client and
// transport into a cycle that never breaks when the send never completes
// (a loop stopped with a write still queued).
template <class Header>
void AsyncClient::Send(Header header, const ConstContainerPtr& body, const ElementP& element) {
  std::weak_ptr<AsyncClient> self = weak_from_this();
  if (self.expired()) throw Error(Error::TransportError, kNotShared);
  {
    Locker locker(lock_);
    header.unique_id = element->unique_id = ++counter_;
    queue_.push_back(element);
  }
  MessageP message;
  try {
    message = Serialize(header, body);
  } catch (...) {
    Locker locker(lock_);
    Take(element);
    throw;
  }
  auto proxy = std::make_shared<AsyncClientProxy>(std::move(self));
  std::weak_ptr<element_t> weak = element;
  const unsigned char* first = message->data();
  // Without the lock: the transport may complete at once, and the loop thread
  // must be free to deliver answers meanwhile.
  std::string failure;
  try {
    transport_->AsyncSend(ByteRange(first, first + message->size()),
                          [proxy, weak](const Transport::Error& outcome) {
                            proxy->SentHandler(outcome, weak);
                          });
    return;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = kUnknownFailure;
  }
  // The transport never took the request: nothing else will complete it.
  bool taken;
  {
    Locker locker(lock_);
    taken = Take(element);
  }
  if (taken) Invoke(element->error_callback, Error(Error::TransportError, failure));
}

void AsyncClient::AsyncClientProxy::SentHandler(const Transport::Error& outcome,
                                                const std::weak_ptr<element_t>& element) const {
  if (AsyncClientP client = client_.lock()) client->SentHandler(outcome, element);
}

void AsyncClient::AsyncClientProxy::RecvHandler(const Transport::Error& outcome,
                                                ByteRange packet) const {
  if (AsyncClientP client = client_.lock()) client->RecvHandler(outcome, packet);
}

bool AsyncClient::Take(const ElementP& element) {
  if (element->finished) return false;
  element->finished = true;
  if (!queue_.empty() && queue_.front() == element) {
    queue_.pop_front();
  } else {
    auto it = std::find(queue_.begin(), queue_.end(), element);
    if (it != queue_.end()) queue_.erase(it);
  }
  return true;
}

void AsyncClient::SentHandler(const Transport::Error& outcome,
                              const std::weak_ptr<element_t>& weak) {
  ElementP element = weak.lock();
  if (!element) return;
  bool receive = false;
  {
    Locker locker(lock_);
    // Answered or failed meanwhile: nothing is left to do for it.
    if (element->finished) return;
    if (outcome.IsError()) {
      Take(element);
    } else {
      element->sent = true;
      if (!receiving_) receiving_ = receive = true;
    }
  }
  if (outcome.IsError()) {
    Invoke(element->error_callback, Error(outcome));
    return;
  }
  if (receive) Receive();
}

// A transport may hand out an already buffered answer before AsyncRecv
// returns, and that answer's handling asks for the next one. Looping here
// instead of recursing keeps the stack flat however many answers came
// together; whichever thread is inside the loop asks again for the others.
void AsyncClient::Receive() {
  {
    Locker locker(lock_);
    if (issuing_) {
      receive_again_ = true;
      return;
    }
    issuing_ = true;
  }
  for (;;) {
    auto proxy = std::make_shared<AsyncClientProxy>(weak_from_this());
    transport_->AsyncRecv([proxy](const Transport::Error& outcome, ByteRange packet) {
      proxy->RecvHandler(outcome, packet);
    });
    Locker locker(lock_);
    if (!receive_again_) {
      issuing_ = false;
      return;
    }
    receive_again_ = false;
  }
}

void AsyncClient::RecvHandler(const Transport::Error& outcome, ByteRange packet) {
  if (outcome.IsError()) return ClearOnError(Error(outcome));
  Completion done;
  bool unmatched = false;
  Error failure(Error::NoError, "");
  {
    Locker locker(lock_);
    receiving_ = false;  // this receive is used up
    try {
      done = Answer(packet);
    } catch (const DeserializeError&) {
      // Too short to name its request: no single request can be blamed.
      unmatched = true;
      failure = Error(Error::ProcessingError, kShortAnswer);
    } catch (const Error& error) {
      unmatched = true;
      failure = error;
    }
  }
  if (unmatched) return ClearOnError(failure);
  done.Run();
  bool receive = false;
  {
    Locker locker(lock_);
    // The callback may have sent a new request and started the next receive.
    if (!queue_.empty() && !receiving_) receiving_ = receive = true;
  }
  if (receive) Receive();
}

void AsyncClient::Completion::Run() const {
  if (!element) return;
  if (as_error)
    Invoke(element->error_callback, error);
  else
    Invoke(element->result_callback, result);
}

AsyncClient::Completion AsyncClient::Answer(ByteRange packet) {
  const unsigned char* cursor = packet.first;
  const auto type = DeserializeEnum<ReqType::Type>(cursor, packet.second);
  if (!IsAnswer(type)) throw Error(Error::IdMismatch, kUnknownType);
  RespParams header;
  Deserialize(header, cursor, packet.second);

  if (queue_.empty()) throw Error(Error::IdMismatch, kQueueEmpty);
  if (IsEventAnswer(type) && cursor != packet.second)
    throw Error(Error::IdMismatch, kDataAfterEvent);
  auto it = std::find_if(queue_.begin(), queue_.end(), [&](const ElementP& waiting) {
    return waiting->unique_id == header.unique_id;
  });
  if (it == queue_.end()) throw Error(Error::IdMismatch, kUnknownUniqueId);
  ElementP element = *it;
  if (element->id != header.id) throw Error(Error::IdMismatch, kIdMismatch);

  // The answer's type decides, not the request's: a command answered with an
  // event answer completes as an event. An event has no result to take: a
  // command answer to one completes it as acknowledged (its status), or the
  // event would leave the queue without its sender ever hearing of it.
  Completion done;
  done.element = element;
  const bool event_request = element->expected_type == ReqType::EventResp ||
                             element->expected_type == ReqType::IPCEventResp;
  if (IsEventAnswer(type) || event_request || header.status != Error::NoError) {
    done.as_error = true;
    done.error = Error(header.status, header.status != Error::NoError ? kReceiveError : "");
  } else {
    // Read now: the packet's bytes are valid only during this receive.
    done.result = create_container(cursor, packet.second);
  }
  // Out of the queue before its callback: the callback may send, and the
  // queue must not change under an iterator or complete this one twice.
  Take(element);
  return done;
}

void AsyncClient::ClearOnError(const Error& error) {
  // Every waiting request is taken out first: a callback below may send a
  // new request (which then waits as any other) or be reached again through
  // a nested completion, and neither may touch the requests being failed.
  std::deque<ElementP> failed;
  {
    Locker locker(lock_);
    receiving_ = false;
    failed.swap(queue_);
    for (const ElementP& element : failed) element->finished = true;
  }
  for (const ElementP& element : failed) Invoke(element->error_callback, Error(error));
}

namespace AsyncClientHelpers {

void SendCommand(const IAsyncClientP& client, id_t protocol_id, id_t command_id, id_t first_id,
                 id_t second_id, const ConstContainerPtr& body, DoneCallback done,
                 IAsyncClient::ErrorCallback error) {
  IAsyncClient::ResultCallback result = [done](const ConstContainerPtr&) {
    if (done) done();
  };
  client->SendCommand(protocol_id, command_id, first_id, second_id, body, std::move(result),
                      std::move(error));
}

}  // namespace AsyncClientHelpers
}  // namespace protocol
}  // namespace Loom
