// Tests only (the admin_facade_testing library, which no shipped program
// links): the clock of the facade's timer.
#pragma once

namespace admin_facade_testing {

// Replaces the clock the timer reads (null puts DebugTiming::getTime back);
// not while another thread runs a timer.
void SetDebugTimingClock(double (*clock)());

}  // namespace admin_facade_testing
