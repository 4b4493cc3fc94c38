// Request message decoding as a server or client does it: the type, the
// header of that type, then the payload into a declared structure (the one
// the message id selects, as a command id selects a command's body). What
// decodes must encode into a message that decodes to an equal header and an
// equal structure, with the header's bytes as they came.
#include <cstring>

#include "Loom/protocol/messages.h"
#include "Loom/protocol/payload.h"
#include "Loom/supervisor_protocol/sv_types.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::request_message {

using namespace Loom::protocol;
namespace sv = Loom::Supervisor::Settings;

namespace {

bool Same(const IPCReqParams& a, const IPCReqParams& b) {
  return a.id == b.id && a.unique_id == b.unique_id;
}
bool Same(const ReqParams& a, const ReqParams& b) {
  return Same(static_cast<const IPCReqParams&>(a), static_cast<const IPCReqParams&>(b)) &&
         a.protocol_id == b.protocol_id && a.task_id == b.task_id &&
         a.runtime_task_id == b.runtime_task_id;
}
bool Same(const RespParams& a, const RespParams& b) {
  return Same(static_cast<const IPCReqParams&>(a), static_cast<const IPCReqParams&>(b)) &&
         a.status == b.status;
}

// One decoded message: false when the bytes are refused.
template <class Header, class Body>
bool Decode(const unsigned char* first, const unsigned char* last, Header& header, Body& body,
            bool& has_payload, std::size_t& header_size) {
  const unsigned char* cursor = first;
  try {
    if (DeserializeEnum<ReqType::Type>(cursor, last) != Header::kType) return false;
    Deserialize(header, cursor, last);
  } catch (const DeserializeError&) {
    return false;
  }
  header_size = static_cast<std::size_t>(cursor - first);
  const auto payload = create_container(cursor, last);
  has_payload = payload != nullptr;
  if (!payload) return cursor == last;  // a message may carry nothing
  try {
    def_deserialize(body, payload);
  } catch (const fabric::Error&) {
    return false;
  }
  return true;
}

template <class Header, class Body>
void RoundTrip(const unsigned char* first, const unsigned char* last) {
  Header header;
  Body body;
  bool has_payload = false;
  std::size_t header_size = 0;
  if (!Decode(first, last, header, body, has_payload, header_size)) return;

  fabric::Serialization::ContainerPtr payload;
  if (has_payload) {
    payload = create_container();
    def_serialize(body, payload);
  }
  const MessageP message = Serialize(header, payload);
  Check(message->size() >= header_size &&
            std::memcmp(message->data(), first, header_size) == 0,
        "the header encodes into the bytes it came from");

  Header header_again;
  Body body_again;
  bool has_payload_again = false;
  std::size_t header_size_again = 0;
  Check(Decode(message->data(), message->data() + message->size(), header_again, body_again,
               has_payload_again, header_size_again),
        "an encoded message decodes");
  Check(Same(header, header_again), "the header decodes as it was");
  Check(has_payload == has_payload_again, "a payload stays a payload");
  Check(body == body_again, "the body decodes as it was");
}

template <class Header>
void ByBody(const unsigned char* first, const unsigned char* last, Loom::protocol::id_t id) {
  switch (id % 5) {
    case 0: return RoundTrip<Header, sv::ProductResultData>(first, last);
    case 1: return RoundTrip<Header, sv::TaskListResultData>(first, last);
    case 2: return RoundTrip<Header, sv::WatchdogStartTaskData>(first, last);
    case 3: return RoundTrip<Header, sv::ProductListResultData>(first, last);
    default: return RoundTrip<Header, sv::BLAddress>(first, last);
  }
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const unsigned char* first = data;
  const unsigned char* last = data + size;
  const unsigned char* cursor = first;
  ReqType::Type type;
  try {
    type = DeserializeEnum<ReqType::Type>(cursor, last);
  } catch (const DeserializeError&) {
    return 0;
  }
  // The id sits at offset 28 of a command or event and 4 of the others; any
  // bytes there will do to pick the body.
  const std::size_t id_at = type <= ReqType::Event ? 28 : 4;
  const Loom::protocol::id_t id = size > id_at ? data[id_at] : 0;
  switch (type) {
    case ReqType::Command: ByBody<CommandReq>(first, last, id); break;
    case ReqType::Event: ByBody<EventReq>(first, last, id); break;
    case ReqType::IPCCommand: ByBody<IPCCommandReq>(first, last, id); break;
    case ReqType::IPCEvent: ByBody<IPCEventReq>(first, last, id); break;
    case ReqType::CommandResp: ByBody<CommandResp>(first, last, id); break;
    case ReqType::EventResp: ByBody<EventResp>(first, last, id); break;
    case ReqType::IPCCommandResp: ByBody<IPCCommandResp>(first, last, id); break;
    case ReqType::IPCEventResp: ByBody<IPCEventResp>(first, last, id); break;
    default: break;  // no such message: refused
  }
  return 0;
}

}  // namespace fuzz::request_message
