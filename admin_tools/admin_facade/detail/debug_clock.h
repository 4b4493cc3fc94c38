// The clock the facade's timer reads: DebugTiming::getTime, unless a test
// put another in place through admin_facade_testing (testing/), which no
// shipped program links.
#pragma once

#include <atomic>

namespace Vigil::detail {

using DebugClock = double (*)();
extern std::atomic<DebugClock> g_debug_clock;

}  // namespace Vigil::detail
