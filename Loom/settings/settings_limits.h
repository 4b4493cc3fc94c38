// Limits of the framework's settings value types.
#pragma once

#include <cstddef>

namespace Loom::Settings {

// A too-long string's error message quotes the text until the message holds
// this many bytes, then "..." (LimitedString).
inline constexpr std::size_t kTooLongMessageCut = 100;

}  // namespace Loom::Settings
