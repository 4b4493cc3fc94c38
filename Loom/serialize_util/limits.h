// Limits of the serialization utilities.
#pragma once

#include <cstddef>

namespace Loom::SerializeUtil {

// The largest file ReadBinaryFile reads whole into memory. Settings and
// configuration files are a few kilobytes; anything near this is not one.
inline constexpr std::size_t kMaxFileSize = std::size_t{1} << 30;

}  // namespace Loom::SerializeUtil
