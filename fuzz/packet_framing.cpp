// Packet framing over the networking library's receive buffer: the input is
// a byte stream that arrives in chunks of sizes the input also chooses. The
// packets read must be exactly those a plain reading of the stream finds,
// an oversized length must be reported and never handed out, and framing
// the packets again must give back the stream read so far.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common_files/transport/limits.h"
#include "common_files/transport/packet_framing.h"
#include "fuzz/fuzz_target.h"
#include "libnet/detail/transport_buffer.h"

namespace fuzz::packet_framing {

using CommonFiles::Transport::ByteRange;
using CommonFiles::Transport::kMaxPacketLength;
using CommonFiles::Transport::kPacketLengthFieldSize;

namespace {

// A byte vector with the buffer interface of the framing templates.
struct VectorBuffer {
  std::vector<unsigned char> bytes;
  std::size_t size() const { return bytes.size(); }
  const unsigned char* begin() const { return bytes.data(); }
  void erase_beginning(std::size_t) {}
  void append(const unsigned char* first, const unsigned char* last) {
    bytes.insert(bytes.end(), first, last);
  }
};

// The stream read plainly: the whole packets at its front, and whether it
// stops at an oversized length.
struct Expected {
  std::vector<std::string> packets;
  std::size_t consumed = 0;
  bool oversized = false;
};

Expected ReadPlainly(const std::string& stream) {
  Expected e;
  while (stream.size() - e.consumed >= kPacketLengthFieldSize) {
    const auto* p = reinterpret_cast<const unsigned char*>(stream.data() + e.consumed);
    const std::uint64_t len = (std::uint64_t{p[0]} << 24) | (std::uint64_t{p[1]} << 16) |
                              (std::uint64_t{p[2]} << 8) | p[3];
    if (len > kMaxPacketLength) {
      e.oversized = true;
      break;
    }
    if (stream.size() - e.consumed - kPacketLengthFieldSize < len) break;
    e.packets.push_back(stream.substr(e.consumed + kPacketLengthFieldSize, len));
    e.consumed += kPacketLengthFieldSize + len;
  }
  return e;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  const unsigned chunk_seed = input.Byte();
  const unsigned shrink_seed = input.Byte();
  const std::string stream = input.Rest();
  const Expected expected = ReadPlainly(stream);

  Net::detail::TransportBuffer_Libnet buffer;
  CommonFiles::Transport::ProtocolReader<Net::detail::TransportBuffer_Libnet> reader(buffer);
  std::vector<std::string> got;
  bool oversized = false;
  std::size_t fed = 0;
  unsigned round = 0;
  while (fed < stream.size() && !oversized) {
    // Chunk sizes 1 to 64 from the seed, rotating per round.
    const std::size_t chunk = 1 + ((chunk_seed >> (round % 8)) + round * 7) % 64;
    const std::size_t n = std::min(chunk, stream.size() - fed);
    const auto* first = reinterpret_cast<const unsigned char*>(stream.data() + fed);
    buffer.append(first, first + n);
    fed += n;
    ++round;
    ByteRange packet;
    while (reader.try_process_next_packet(packet))
      got.emplace_back(reinterpret_cast<const char*>(packet.first), packet.second - packet.first);
    oversized = reader.oversized();
    Check(!oversized || reader.empty(), "an oversized packet is never whole");
    if ((shrink_seed >> (round % 8)) & 1) buffer.shrink_if_idle(64, 16);
  }

  Check(got == expected.packets, "the packets are those of the stream, in order");
  Check(oversized == expected.oversized, "an oversized length is reported");
  VectorBuffer framed;
  CommonFiles::Transport::ProtocolWriter<VectorBuffer> writer(framed);
  for (const std::string& p : got) {
    const auto* first = reinterpret_cast<const unsigned char*>(p.data());
    writer.add_packet(first, first + p.size());
  }
  Check(framed.bytes.size() == expected.consumed &&
            (framed.bytes.empty() ||
             std::memcmp(framed.bytes.data(), stream.data(), expected.consumed) == 0),
        "framing the packets again gives the stream read");
  return 0;
}

}  // namespace fuzz::packet_framing
