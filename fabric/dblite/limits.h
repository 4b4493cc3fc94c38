// How long the wrapper waits for a busy database.
//
// SQLite answers SQLITE_BUSY while another connection holds a conflicting
// lock. The wrapper pauses and tries again, but only for a bounded total:
// two connections that each wait for the other to give up a lock (a lock
// upgrade deadlock) never would, and an unbounded retry would spin forever.
#pragma once

#include <chrono>

namespace fabric {
namespace dblite {

// Pause between two attempts.
inline constexpr std::chrono::microseconds kBusyRetryPause{1000};
// Total wait after which SQLITE_BUSY is raised as a dblite_error.
inline constexpr std::chrono::milliseconds kBusyRetryTotal{5000};

}  // namespace dblite
}  // namespace fabric
