#include "Loom/protocol/messages.h"

namespace Loom {
namespace protocol {
namespace {

template <int N, class U>
void Put(U value, MessageWriter& out) {
  for (int i = 0; i < N; ++i) {
    *out++ = static_cast<unsigned char>(value & 0xFF);
    value >>= 8;
  }
}

template <int N, class U>
U Take(const unsigned char*& cursor, const unsigned char* end) {
  if (end - cursor < N) throw DeserializeError();
  U value = 0;
  for (int i = N - 1; i >= 0; --i) value = static_cast<U>((value << 8) | cursor[i]);
  cursor += N;
  return value;
}

}  // namespace

void SerializeEnum(std::uint32_t value, MessageWriter& out) { Put<4>(value, out); }

void Serialize(std::uint64_t value, MessageWriter& out) { Put<8>(value, out); }

void Serialize(const IPCReqParams& header, MessageWriter& out) {
  Serialize(header.id, out);
  Serialize(header.unique_id, out);
}

// Wire order differs from the memory order: the addressing comes first.
void Serialize(const ReqParams& header, MessageWriter& out) {
  Serialize(header.protocol_id, out);
  Serialize(header.task_id, out);
  Serialize(header.runtime_task_id, out);
  Serialize(header.id, out);
  Serialize(header.unique_id, out);
}

void Serialize(const RespParams& header, MessageWriter& out) {
  Serialize(header.id, out);
  Serialize(header.unique_id, out);
  SerializeEnum(header.status, out);
}

template <class E>
E DeserializeEnum(const unsigned char*& cursor, const unsigned char* end) {
  return static_cast<E>(Take<4, std::uint32_t>(cursor, end));
}

template ReqType::Type DeserializeEnum<ReqType::Type>(const unsigned char*&, const unsigned char*);
template Error::type_t DeserializeEnum<Error::type_t>(const unsigned char*&, const unsigned char*);

id_t DeserializeId(const unsigned char*& cursor, const unsigned char* end) {
  return Take<8, id_t>(cursor, end);
}

void Deserialize(IPCReqParams& header, const unsigned char*& cursor, const unsigned char* end) {
  header.id = DeserializeId(cursor, end);
  header.unique_id = DeserializeId(cursor, end);
}

void Deserialize(ReqParams& header, const unsigned char*& cursor, const unsigned char* end) {
  header.protocol_id = DeserializeId(cursor, end);
  header.task_id = DeserializeId(cursor, end);
  header.runtime_task_id = DeserializeId(cursor, end);
  header.id = DeserializeId(cursor, end);
  header.unique_id = DeserializeId(cursor, end);
}

void Deserialize(RespParams& header, const unsigned char*& cursor, const unsigned char* end) {
  header.id = DeserializeId(cursor, end);
  header.unique_id = DeserializeId(cursor, end);
  header.status = DeserializeEnum<Error::type_t>(cursor, end);
}

}  // namespace protocol
}  // namespace Loom
