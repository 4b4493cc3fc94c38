/*
 * Converts message headers to and from their little-endian wire form, byte by byte, so the host's
 * byte order and struct padding do not matter. The encoders all go through PutFields, which fixes
 * the field order for each header kind; the decoders read the same order through Take, which
 * checks the remaining length. Changing a field means changing both sides together.
 */
#include "Loom/protocol/messages.h"

#include <algorithm>

namespace Loom {
namespace protocol {
namespace {

// Writes `value` little-endian at `out`; returns the position after it.
template <int N, class U>
unsigned char* Put(U value, unsigned char* out) {
  // Lowest byte first: 300 (0x012C) written with N = 4 gives 2C 01 00 00.
  for (int i = 0; i < N; ++i) {
    *out++ = static_cast<unsigned char>(value & 0xFF);
    value >>= 8;
  }
  return out;
}

// The fields after the type, in wire order; the position after them.
unsigned char* PutFields(const IPCReqParams& header, unsigned char* out) {
  out = Put<8>(header.id, out);
  return Put<8>(header.unique_id, out);
}

// Wire order differs from the memory order: the addressing comes first.
unsigned char* PutFields(const ReqParams& header, unsigned char* out) {
  // The inherited id and unique_id come first in memory but last on the wire.
  out = Put<8>(header.protocol_id, out);
  out = Put<8>(header.task_id, out);
  out = Put<8>(header.runtime_task_id, out);
  out = Put<8>(header.id, out);
  return Put<8>(header.unique_id, out);
}

unsigned char* PutFields(const RespParams& header, unsigned char* out) {
  // The cast selects the overload for the base header; without it this function would call itself
  // endlessly.
  out = PutFields(static_cast<const IPCReqParams&>(header), out);
  return Put<4>(static_cast<std::uint32_t>(header.status), out);
}

// Copies the bytes before `end` of `bytes` to the writer.
void Append(const unsigned char* bytes, const unsigned char* end, MessageWriter& out) {
  std::copy(bytes, end, out);
}

template <int N, class U>
U Take(const unsigned char*& cursor, const unsigned char* end) {
  // Checked before anything is read, so a short field throws with the cursor still at its start.
  if (end - cursor < N) throw DeserializeError();
  U value = 0;
  // Goes from the last byte down, as the highest comes last: 2C 01 00 00 builds up to 0x012C, 300.
  for (int i = N - 1; i >= 0; --i) value = static_cast<U>((value << 8) | cursor[i]);
  cursor += N;
  return value;
}

}  // namespace

void SerializeEnum(std::uint32_t value, MessageWriter& out) {
  unsigned char bytes[4];
  Append(bytes, Put<4>(value, bytes), out);
}

void Serialize(std::uint64_t value, MessageWriter& out) {
  unsigned char bytes[8];
  Append(bytes, Put<8>(value, bytes), out);
}

// Fields only, without the type: 16 bytes of the array are used here.
void Serialize(const IPCReqParams& header, MessageWriter& out) {
  unsigned char bytes[kMaxHeaderSize];
  Append(bytes, PutFields(header, bytes), out);
}

void Serialize(const ReqParams& header, MessageWriter& out) {
  unsigned char bytes[kMaxHeaderSize];
  Append(bytes, PutFields(header, bytes), out);
}

void Serialize(const RespParams& header, MessageWriter& out) {
  unsigned char bytes[kMaxHeaderSize];
  Append(bytes, PutFields(header, bytes), out);
}

std::size_t EncodeHeader(std::uint32_t type, const IPCReqParams& header, unsigned char* out) {
  return static_cast<std::size_t>(PutFields(header, Put<4>(type, out)) - out);
}

// Fills all of kMaxHeaderSize: 4 for the type plus five fields of 8 make 44.
std::size_t EncodeHeader(std::uint32_t type, const ReqParams& header, unsigned char* out) {
  return static_cast<std::size_t>(PutFields(header, Put<4>(type, out)) - out);
}

std::size_t EncodeHeader(std::uint32_t type, const RespParams& header, unsigned char* out) {
  return static_cast<std::size_t>(PutFields(header, Put<4>(type, out)) - out);
}

// The number is not checked against the enum's names, so an unlisted type or status passes through
// and the caller must handle it.
template <class E>
E DeserializeEnum(const unsigned char*& cursor, const unsigned char* end) {
  return static_cast<E>(Take<4, std::uint32_t>(cursor, end));
}

// The template's body is visible only here, so each enum type used elsewhere needs its
// instantiation in this list.
template ReqType::Type DeserializeEnum<ReqType::Type>(const unsigned char*&, const unsigned char*);
template Error::type_t DeserializeEnum<Error::type_t>(const unsigned char*&, const unsigned char*);

id_t DeserializeId(const unsigned char*& cursor, const unsigned char* end) {
  return Take<8, id_t>(cursor, end);
}

void Deserialize(IPCReqParams& header, const unsigned char*& cursor, const unsigned char* end) {
  header.id = DeserializeId(cursor, end);
  header.unique_id = DeserializeId(cursor, end);
}

// If the packet ends midway, the fields already read stay set and the cursor stays after them.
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
