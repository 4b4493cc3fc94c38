// Packet framing: the one packet format of every connection in the system.
//
// A stream carries packets back to back, with nothing between them:
//
//   offset  width   field
//   0       4       length: payload bytes that follow, unsigned, big-endian
//                   (the 4 bytes of the field itself are not counted)
//   4       length  payload: one message of the request protocol
//
// No magic, version, checksum, padding or terminator. A length of 0 is a valid
// empty packet. The length is big-endian although the request headers inside
// the payload are little-endian. Payloads above kMaxPacketLength are refused:
// the writer's caller must not frame one, and a reader that meets one at the
// front of its buffer reports it through oversized() and never hands it out.
//
// Both codecs are templates over a byte buffer that provides:
//   size()                  buffered byte count (unsigned)
//   begin()                 address of the first buffered byte
//   erase_beginning(n)      drop n bytes from the front; the dropped bytes must
//                           stay in place until the next append()
//   append(first, last)     add the bytes [first, last) at the end
// They hold a reference to the buffer, own nothing and lock nothing.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "common_files/transport/limits.h"
#include "common_files/transport/sync_transport.h"

namespace CommonFiles {
namespace Transport {

// True when a payload of n bytes may be framed.
inline constexpr bool IsValidPacketLength(std::size_t n) { return n <= kMaxPacketLength; }

// Writes the length field of a packet of n payload bytes into `field`
// (kPacketLengthFieldSize bytes). For writers that send the field and the
// payload from separate places.
inline void PutPacketLength(std::uint32_t n, unsigned char* field) {
  field[0] = static_cast<unsigned char>(n >> 24);
  field[1] = static_cast<unsigned char>(n >> 16);
  field[2] = static_cast<unsigned char>(n >> 8);
  field[3] = static_cast<unsigned char>(n);
}

// Reads the length field at `field` (kPacketLengthFieldSize bytes): the
// payload bytes the packet announces, unchecked against kMaxPacketLength.
inline std::uint32_t GetPacketLength(const unsigned char* field) {
  return (std::uint32_t{field[0]} << 24) | (std::uint32_t{field[1]} << 16) |
         (std::uint32_t{field[2]} << 8) | std::uint32_t{field[3]};
}

template <class Buffer>
class ProtocolWriter {
 public:
  explicit ProtocolWriter(Buffer& buffer) : buffer_(buffer) {}

  // Appends one packet carrying [first, last). The caller has checked the
  // length with IsValidPacketLength.
  void add_packet(unsigned char const* first, unsigned char const* last) {
    std::size_t n = static_cast<std::size_t>(last - first);
    assert(first <= last && IsValidPacketLength(n));
    unsigned char field[kPacketLengthFieldSize];
    PutPacketLength(static_cast<std::uint32_t>(n), field);
    buffer_.append(field, field + kPacketLengthFieldSize);
    buffer_.append(first, last);
  }

 private:
  Buffer& buffer_;
};

template <class Buffer>
class ProtocolReader {
 public:
  explicit ProtocolReader(Buffer& buffer) : buffer_(buffer) {}

  // The length field of the packet at the front. Needs 4 buffered bytes.
  std::uint32_t get_next_packet_len() const {
    assert(buffer_.size() >= kPacketLengthFieldSize);
    return GetPacketLength(front());
  }

  // True when the packet at the front announces more than kMaxPacketLength.
  // The stream cannot be resynchronised after that: the owner fails the
  // connection instead of reading on.
  bool oversized() const {
    return buffer_.size() >= kPacketLengthFieldSize && get_next_packet_len() > kMaxPacketLength;
  }

  // True when no whole packet is buffered (an oversized one never is).
  bool empty() const {
    if (buffer_.size() < kPacketLengthFieldSize) return true;
    std::uint32_t len = get_next_packet_len();
    if (len > kMaxPacketLength) return true;
    // 64-bit sum: 4 + 0xFFFFFFFF must not wrap.
    return std::uint64_t{buffer_.size()} < std::uint64_t{kPacketLengthFieldSize} + len;
  }

  // Takes the front packet out of the buffer and stores its payload range in
  // `packet`; the range stays valid until the next append to the buffer.
  // Returns false, leaving `packet` alone, when no whole packet is buffered.
  bool try_process_next_packet(ByteRange& packet) {
    if (empty()) return false;
    std::uint32_t len = get_next_packet_len();
    unsigned char const* start = front();
    buffer_.erase_beginning(kPacketLengthFieldSize + len);
    packet.first = start + kPacketLengthFieldSize;
    packet.second = packet.first + len;
    return true;
  }

 private:
  unsigned char const* front() const {
    return reinterpret_cast<unsigned char const*>(buffer_.begin());
  }

  Buffer& buffer_;
};

}  // namespace Transport
}  // namespace CommonFiles
