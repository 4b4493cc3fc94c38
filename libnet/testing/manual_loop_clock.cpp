#include "libnet/testing/manual_loop_clock.h"

#include <cassert>

#include "libnet/detail/loop_clock_state.h"
#include "libnet/loop_clock.h"

namespace Net {
namespace testing {

ManualLoopClock::ManualLoopClock(long start) {
  bool was_held = detail::g_loop_clock_held.exchange(true);
  assert(!was_held && "one ManualLoopClock at a time");
  (void)was_held;
  Set(start);
}

ManualLoopClock::~ManualLoopClock() {
  detail::g_loop_clock_held.store(false);
  LoopClock::Update();
}

void ManualLoopClock::Set(long now) {
  detail::g_loop_clock_now.store(now, std::memory_order_relaxed);
}

void ManualLoopClock::Advance(long seconds) {
  detail::g_loop_clock_now.fetch_add(seconds, std::memory_order_relaxed);
}

}  // namespace testing
}  // namespace Net
