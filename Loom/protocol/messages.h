// Messages of the request protocol. One packet holds one message: a fixed
// header, then an optional payload that runs to the end of the packet (a
// binary container stream, big-endian inside). Header integers are
// little-endian, unlike the packet length and the payload.
//
//   command / event (type 0 / 1), 44 bytes:
//     0 type:u32  4 protocol_id:u64  12 task_id:u64  20 runtime_task_id:u64
//     28 id:u64   36 unique_id:u64   44 payload
//   IPC command / IPC event (type 2 / 3), 20 bytes:
//     0 type:u32  4 id:u64  12 unique_id:u64  20 payload
//   answer (type 4, 5, 6, 7 = request type + 4), 24 bytes:
//     0 type:u32  4 id:u64  12 unique_id:u64  20 status:u32  24 payload
//     (answers 4 and 6 may carry a result container; 5 and 7 carry nothing)
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "Loom/protocol/error.h"
#include "fabric/serialization/container.h"

namespace Loom {
namespace protocol {

typedef std::uint64_t id_t;

typedef std::vector<unsigned char> Message;
typedef std::shared_ptr<Message> MessageP;
typedef std::back_insert_iterator<Message> MessageWriter;

struct ReqType {
  enum Type : std::uint32_t {
    Command = 0,
    Event = 1,
    IPCCommand = 2,
    IPCEvent = 3,
    CommandResp = 4,
    EventResp = 5,
    IPCCommandResp = 6,
    IPCEventResp = 7,
  };
};

// The protocol id under which the product's services (its tasks, the event
// manager's subscriptions and events) answer.
inline constexpr id_t kProductProtocolId = 1415;

struct IPCReqParams {
  id_t id = 0;         // command or event identifier
  id_t unique_id = 0;  // the requester's number, echoed in the answer
};

struct ReqParams : IPCReqParams {
  id_t protocol_id = 0;  // 0 supervisor and business logic, or kProductProtocolId
  id_t task_id = 0;
  id_t runtime_task_id = 0;
};

struct RespParams : IPCReqParams {
  Error::type_t status = Error::NoError;
};

template <ReqType::Type Type>
struct RespParamsTempl : RespParams {
  static constexpr ReqType::Type kType = Type;
};

template <ReqType::Type Type, class Resp, class Header, bool HasResult>
struct ReqParamsTempl : Header {
  static constexpr ReqType::Type kType = Type;
  typedef Resp resp_type;
  static constexpr bool kHasResult = HasResult;
};

typedef RespParamsTempl<ReqType::CommandResp> CommandResp;
typedef RespParamsTempl<ReqType::EventResp> EventResp;
typedef RespParamsTempl<ReqType::IPCCommandResp> IPCCommandResp;
typedef RespParamsTempl<ReqType::IPCEventResp> IPCEventResp;
typedef ReqParamsTempl<ReqType::Command, CommandResp, ReqParams, true> CommandReq;
typedef ReqParamsTempl<ReqType::Event, EventResp, ReqParams, false> EventReq;
typedef ReqParamsTempl<ReqType::IPCCommand, IPCCommandResp, IPCReqParams, true> IPCCommandReq;
typedef ReqParamsTempl<ReqType::IPCEvent, IPCEventResp, IPCReqParams, false> IPCEventReq;

// ---- Encoders: append little-endian fields -----------------------------------

// The most bytes a message's type and header take (a command's or event's).
inline constexpr std::size_t kMaxHeaderSize = 44;

// Writes `type` and the header's fields in wire order at `out`, which has
// room for kMaxHeaderSize bytes; returns how many were written.
std::size_t EncodeHeader(std::uint32_t type, const IPCReqParams& header, unsigned char* out);
std::size_t EncodeHeader(std::uint32_t type, const ReqParams& header, unsigned char* out);
std::size_t EncodeHeader(std::uint32_t type, const RespParams& header, unsigned char* out);

void SerializeEnum(std::uint32_t value, MessageWriter& out);
void Serialize(std::uint64_t value, MessageWriter& out);
void Serialize(const IPCReqParams& header, MessageWriter& out);
void Serialize(const ReqParams& header, MessageWriter& out);
void Serialize(const RespParams& header, MessageWriter& out);

// The whole message: type, header fields in wire order and, when `payload`
// is set, its binary stream.
// Room reserved for a message before its header is written: the header and
// a small payload fit, so building one costs a single allocation (a bigger
// payload reserves its own size once).
inline constexpr std::size_t kMessageReserve = 256;

// The same into `message`, whose bytes it replaces and whose storage it
// keeps: for a sender that builds one message after another.
template <class Header>
void Serialize(const Header& header, const fabric::Serialization::ConstContainerPtr& payload,
               Message& message) {
  // Written into an array and appended at once: a message is built for every
  // request and answer, and a back inserter pays a capacity check per byte.
  unsigned char head[kMaxHeaderSize];
  message.assign(head, head + EncodeHeader(Header::kType, header, head));
  if (payload) payload->GetBinary(message, true);
}

template <class Header>
MessageP Serialize(const Header& header, const fabric::Serialization::ConstContainerPtr& payload) {
  auto message = std::make_shared<Message>();
  message->reserve(kMessageReserve);
  Serialize(header, payload, *message);
  return message;
}

// ---- Decoders: advance `cursor`, throw DeserializeError when short -------------

template <class E>
E DeserializeEnum(const unsigned char*& cursor, const unsigned char* end);
id_t DeserializeId(const unsigned char*& cursor, const unsigned char* end);
void Deserialize(IPCReqParams& header, const unsigned char*& cursor, const unsigned char* end);
void Deserialize(ReqParams& header, const unsigned char*& cursor, const unsigned char* end);
void Deserialize(RespParams& header, const unsigned char*& cursor, const unsigned char* end);

extern template ReqType::Type DeserializeEnum<ReqType::Type>(const unsigned char*&,
                                                             const unsigned char*);
extern template Error::type_t DeserializeEnum<Error::type_t>(const unsigned char*&,
                                                             const unsigned char*);

}  // namespace protocol
}  // namespace Loom
