#include "fabric/dblite/retry_clock.h"

#include <atomic>
#include <thread>

namespace fabric {
namespace dblite {
namespace detail {

namespace {

class real_clock final : public busy_clock {
 public:
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  void pause(std::chrono::microseconds duration) override {
    std::this_thread::sleep_for(duration);
  }
};

real_clock the_real_clock;
std::atomic<busy_clock*> installed{&the_real_clock};

}  // namespace

busy_clock* set_busy_clock(busy_clock* clock) {
  busy_clock* previous = installed.exchange(clock ? clock : &the_real_clock);
  return previous == &the_real_clock ? nullptr : previous;
}

std::chrono::steady_clock::time_point retry_clock::now() { return installed.load()->now(); }
void retry_clock::pause(std::chrono::microseconds duration) { installed.load()->pause(duration); }

}  // namespace detail
}  // namespace dblite
}  // namespace fabric
