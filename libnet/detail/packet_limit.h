// The text with which the socket transports refuse a packet above the
// framing's limit (common_files/transport/limits.h).
#pragma once

#include <cstdint>
#include <string>

#include "common_files/transport/limits.h"

namespace Net {
namespace detail {

// "packet of <n> bytes exceeds the limit of <limit> bytes".
inline std::string PacketLimitText(std::uint64_t length,
                                   std::uint64_t limit = CommonFiles::Transport::kMaxPacketLength) {
  return "packet of " + std::to_string(length) + " bytes exceeds the limit of " +
         std::to_string(limit) + " bytes";
}

}  // namespace detail
}  // namespace Net
