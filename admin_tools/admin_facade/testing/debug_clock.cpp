/*
 * Swaps the function the facade's timer takes its time from, never storing a null pointer.
 */
#include "admin_tools/admin_facade/testing/debug_clock.h"

#include "admin_tools/admin_facade/debug_timing.h"
#include "admin_tools/admin_facade/detail/debug_clock.h"

void admin_facade_testing::SetDebugTimingClock(double (*clock)()) {
  Vigil::detail::g_debug_clock.store(clock != nullptr ? clock : &Vigil::DebugTiming::getTime);
}
