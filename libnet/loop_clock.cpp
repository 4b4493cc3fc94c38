#include "libnet/loop_clock.h"

#include <time.h>

#include "libnet/detail/loop_clock_state.h"

namespace Net {

namespace {

long ReadClock() {
  timespec now{};
  // Cannot fail for a clock the kernel has: the one failure is EINVAL for an
  // unknown clock, and the coarse monotonic clock exists since Linux 2.6.32.
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<long>(now.tv_sec);
}

}  // namespace

namespace detail {
std::atomic<long> g_loop_clock_now{ReadClock()};
std::atomic<bool> g_loop_clock_held{false};
std::atomic<const std::atomic<long>*> g_loop_clock_source{nullptr};
}  // namespace detail

long LoopClock::Now() { return detail::g_loop_clock_now.load(std::memory_order_relaxed); }

long LoopClock::Update() {
  if (detail::g_loop_clock_held.load(std::memory_order_relaxed)) {
    if (const std::atomic<long>* source =
            detail::g_loop_clock_source.load(std::memory_order_acquire))
      detail::g_loop_clock_now.store(source->load(std::memory_order_relaxed),
                                     std::memory_order_relaxed);
    return Now();
  }
  const long now = ReadClock();
  detail::g_loop_clock_now.store(now, std::memory_order_relaxed);
  return now;
}

}  // namespace Net
