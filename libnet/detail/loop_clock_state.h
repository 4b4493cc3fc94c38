// The loop clock's state, shared with the test-support library that holds
// the clock still (libnet/testing/manual_loop_clock.h). Nothing else touches
// it.
#pragma once

#include <atomic>

namespace Net {
namespace detail {

// The last reading of the loop clock.
extern std::atomic<long> g_loop_clock_now;
// While true, Update leaves the reading alone.
extern std::atomic<bool> g_loop_clock_held;

}  // namespace detail
}  // namespace Net
