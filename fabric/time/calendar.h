// Seconds since the epoch to broken-down calendar time, safe for concurrent
// use (the C library's reentrant conversions).
#pragma once

#include <ctime>

namespace fabric {
namespace Time {

// UTC / local time of `*seconds` into `*out`. Return 0, or -1 when either
// pointer is null or the time cannot be represented.
int Gmt(std::tm* out, const long* seconds);
int Local(std::tm* out, const long* seconds);

}  // namespace Time
}  // namespace fabric
