// The loop clock's state, shared with the test-support library that holds
// the clock still or moves it from another process
// (libnet/testing/manual_loop_clock.h). Nothing else touches it.
#pragma once

#include <atomic>

namespace Net {
namespace detail {

// The last reading of the loop clock.
extern std::atomic<long> g_loop_clock_now;
// While true, Update leaves the reading alone.
extern std::atomic<bool> g_loop_clock_held;
// While the clock is held and this is set, Update copies the reading from
// here: a count in memory that other processes share, so that the loops of
// a forked child follow the clock its parent moves.
extern std::atomic<const std::atomic<long>*> g_loop_clock_source;

}  // namespace detail
}  // namespace Net
