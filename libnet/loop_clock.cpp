#include "libnet/loop_clock.h"

#include <atomic>
#include <cassert>

#include "common_files/exception.h"
#include "common_files/uptime.h"
#include "libnet/error.h"

namespace Net {

namespace {

long ReadAtStart() {
  try {
    return static_cast<long>(CommonFiles::Util::GetUpTime());
  } catch (const CommonFiles::SystemException&) {
    return 0;  // the first Update reports the failure
  }
}

std::atomic<long> g_now{ReadAtStart()};
std::atomic<bool> g_manual{false};

}  // namespace

long LoopClock::Now() { return g_now.load(std::memory_order_relaxed); }

long LoopClock::Update() {
  if (g_manual.load(std::memory_order_relaxed)) return Now();
  try {
    long now = static_cast<long>(CommonFiles::Util::GetUpTime());
    g_now.store(now, std::memory_order_relaxed);
    return now;
  } catch (const CommonFiles::SystemException& e) {
    throw Error(e.Description(), e.ErrorNumber());
  }
}

#ifdef HALVGARD_NET_TEST_HOOKS
namespace testing {

ManualLoopClock::ManualLoopClock(long start) {
  bool was_manual = g_manual.exchange(true);
  assert(!was_manual && "one ManualLoopClock at a time");
  (void)was_manual;
  Set(start);
}

ManualLoopClock::~ManualLoopClock() {
  g_manual.store(false);
  try {
    LoopClock::Update();
  } catch (const Error&) {
    // Keep the test's last value; the next Update tries again.
  }
}

void ManualLoopClock::Set(long now) { g_now.store(now, std::memory_order_relaxed); }

void ManualLoopClock::Advance(long seconds) { g_now.fetch_add(seconds, std::memory_order_relaxed); }

}  // namespace testing
#endif

}  // namespace Net
