// Limits of the packet framing shared by every transport.
#pragma once

#include <cstddef>
#include <cstdint>

namespace CommonFiles {
namespace Transport {

// Bytes of the length field in front of every payload.
inline constexpr std::size_t kPacketLengthFieldSize = 4;

// Largest payload a transport sends or accepts (64 MiB). The field could
// announce up to 4 GiB - 1; a peer that announces more than this is treated
// as broken rather than buffered for.
inline constexpr std::uint32_t kMaxPacketLength = 64u * 1024u * 1024u;

}  // namespace Transport
}  // namespace CommonFiles
