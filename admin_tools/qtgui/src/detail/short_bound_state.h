// The short calls' bound, shared with the test-support library that moves it
// (src/testing/short_bound.h). Nothing else touches it.
#pragma once

#include <atomic>

namespace VigilManager {
namespace detail {

// Milliseconds.
extern std::atomic<long long> g_short_bound_ms;

}  // namespace detail
}  // namespace VigilManager
