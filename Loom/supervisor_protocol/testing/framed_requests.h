// Tests only: requests framed as packets, the length field in front, for
// tests that write them on a raw connection.
#pragma once

#include <cstdint>
#include <string>

#include "Loom/protocol/testing/command_bytes.h"
#include "Loom/supervisor_protocol/sv_commands.h"
#include "common_files/transport/packet_framing.h"

namespace Loom {
namespace Supervisor {
namespace testing {

// `message` framed as one packet.
inline std::string FramedPacket(const protocol::testing::Bytes& message) {
  unsigned char field[CommonFiles::Transport::kPacketLengthFieldSize];
  CommonFiles::Transport::PutPacketLength(static_cast<std::uint32_t>(message.size()), field);
  return std::string(reinterpret_cast<const char*>(field), sizeof field) +
         std::string(message.begin(), message.end());
}

// GetProductList of the supervisor's protocol, framed: a request without a
// payload that every supervisor answers.
inline std::string FramedProductListRequest() {
  return FramedPacket(protocol::testing::CommandHeader(Commands::kProtocolId, 0, 0,
                                                       Commands::GetProductList));
}

}  // namespace testing
}  // namespace Supervisor
}  // namespace Loom
