// The clock of the busy retries. Programs use the steady clock and really
// pause; a test installs its own clock so that the bounded total is reached
// without waiting.
#pragma once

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

// Installs `clock` (null: the real one) and returns the one installed before.
// The clock must outlive its use; tests install one for their own duration.
busy_clock* set_busy_clock(busy_clock* clock);

struct retry_clock {
  static std::chrono::steady_clock::time_point now();
  static void pause(std::chrono::microseconds duration);
};

}  // namespace detail
}  // namespace dblite
}  // namespace fabric
