// The clock of the busy retries. Programs use the steady clock and really
// pause; a test installs its own clock (fabric/dblite/testing/busy_clock.h)
// so that the bounded total is reached without waiting.
#pragma once

#include <atomic>
#include <chrono>

namespace fabric {
namespace dblite {
namespace detail {

class busy_clock {
 public:
  virtual std::chrono::steady_clock::time_point now() = 0;
  virtual void pause(std::chrono::microseconds duration) = 0;

 protected:
  ~busy_clock() = default;
};

// The installed clock; null for the steady clock and real pauses.
extern std::atomic<busy_clock*> g_busy_clock;

struct retry_clock {
  static std::chrono::steady_clock::time_point now();
  static void pause(std::chrono::microseconds duration);
};

}  // namespace detail
}  // namespace dblite
}  // namespace fabric
