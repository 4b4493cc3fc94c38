/*
 * Runs request/answer exchanges over a blocking transport, each whole exchange under one lock. The
 * public calls differ in the header they fill. Exchange serializes that header and the payload
 * into a reused buffer, sends it, then walks the answer with one cursor: type, parameters, result.
 * The header's type decides which answer type is expected and whether a result container is built.
 */
#include "Loom/protocol/sync_client.h"

namespace Loom {
namespace protocol {

using fabric::Serialization::ConstContainerPtr;

SyncClient::SyncClient(CommonFiles::Transport::SyncTransportP transport)
    : transport_(std::move(transport)) {}

// The message is dereferenced unchecked, so it must not be null; an empty one gives an empty
// range.
void Send(const CommonFiles::Transport::SyncTransportP& transport, const MessageP& message) {
  const unsigned char* first = message->data();
  transport->Send(CommonFiles::Transport::ByteRange(first, first + message->size()));
}

template <class Request>
ConstContainerPtr SyncClient::Exchange(const Request& header, const ConstContainerPtr& payload) {
  // Held through the receive because answers are matched by arrival order and the id is merely
  // compared: another sender in between could take this answer and fail with IdMismatch.
  Locker locker(lock_);
  // Built where the last request was: one exchange after another reuses the
  // storage, unless a big request left more behind than is worth keeping.
  if (request_.capacity() > kKeptRequestCapacity) Message().swap(request_);
  Serialize(header, payload, request_);
  transport_->Send(CommonFiles::Transport::ByteRange(request_.data(),
                                                     request_.data() + request_.size()));

  // A big answer's bytes stay where they were read: its container reads them
  // there instead of a copy.
  std::shared_ptr<const void> keep;
  const CommonFiles::Transport::ByteRange answer = transport_->RecvKept(keep);
  const unsigned char* cursor = answer.first;
  RespParams response;
  try {
    // The type is compared before the parameters are read, so a short answer of the wrong type
    // reports the mismatch, while one too short to hold a type ends in the catch below.
    if (DeserializeEnum<ReqType::Type>(cursor, answer.second) != Request::resp_type::kType)
      throw Error(Error::BadMessage, "Mismatch type of answer");
    Deserialize(response, cursor, answer.second);
  } catch (const DeserializeError&) {
    throw Error(Error::BadMessage, "Internal data deserialize error");
  }
  if (response.id != header.id)
    throw Error(Error::IdMismatch, "Received cmd id don`t match to expected cmd id");
  // Checked after the id, so a foreign answer with status 5 reports IdMismatch, not 5.
  if (response.status != Error::NoError) throw Error(response.status, "");
  // The cursor now stands just past the parameters, and the container takes what remains; for
  // events the remaining bytes are ignored.
  if constexpr (Request::kHasResult) return create_container(cursor, answer.second, keep);
  return nullptr;
}

ConstContainerPtr SyncClient::SendCommand(id_t protocol_id, id_t command_id, id_t task_id,
                                          id_t runtime_task_id, const ConstContainerPtr& payload) {
  CommandReq header;
  header.protocol_id = protocol_id;
  header.id = command_id;
  header.task_id = task_id;
  header.runtime_task_id = runtime_task_id;
  return Exchange(header, payload);
}

void SyncClient::SendEvent(id_t protocol_id, id_t event_id, id_t task_id, id_t runtime_task_id,
                           const ConstContainerPtr& payload) {
  EventReq header;
  header.protocol_id = protocol_id;
  header.id = event_id;
  header.task_id = task_id;
  header.runtime_task_id = runtime_task_id;
  // An event waits for its answer too, so a peer's error status still reaches the caller as an
  // exception.
  Exchange(header, payload);
}

ConstContainerPtr SyncClient::SendIPCCommand(id_t command_id, const ConstContainerPtr& payload) {
  IPCCommandReq header;
  header.id = command_id;
  return Exchange(header, payload);
}

void SyncClient::SendIPCEvent(id_t event_id, const ConstContainerPtr& payload) {
  IPCEventReq header;
  header.id = event_id;
  Exchange(header, payload);
}

}  // namespace protocol
}  // namespace Loom
