/*
 * Takes the time and the pause of a retry from the installed clock, or from the standard library
 * when none is installed.
 */
#include "fabric/dblite/retry_clock.h"

#include <thread>

namespace fabric {
namespace dblite {
namespace detail {

std::atomic<busy_clock*> g_busy_clock{nullptr};

std::chrono::steady_clock::time_point retry_clock::now() {
  // Loaded once, so the pointer tested is the one called.
  if (busy_clock* clock = g_busy_clock.load()) return clock->now();
  return std::chrono::steady_clock::now();
}

void retry_clock::pause(std::chrono::microseconds duration) {
  if (busy_clock* clock = g_busy_clock.load())
    clock->pause(duration);
  else
    std::this_thread::sleep_for(duration);
}

}  // namespace detail
}  // namespace dblite
}  // namespace fabric
