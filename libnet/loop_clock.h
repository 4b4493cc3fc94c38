// The loop clock: one process-wide count of whole seconds of system uptime.
// Descriptor time-outs and timer events of the poll loop count in it. It is
// read at program start and refreshed only when the poll loop calls Update,
// so time-outs started from any thread use the loop's last reading.
#pragma once

namespace Net {

class LoopClock {
 public:
  // The last reading.
  static long Now();
  // Reads the uptime again and returns it. Throws Net::Error when the system
  // cannot tell its uptime.
  static long Update();
};

#ifdef HALVGARD_NET_TEST_HOOKS
namespace testing {

// Test builds only: while an object of this class lives, the loop clock is
// whatever the test sets and Update() leaves it alone, so time-outs can be
// tested without waiting. One at a time.
class ManualLoopClock {
 public:
  explicit ManualLoopClock(long start);
  ~ManualLoopClock();
  ManualLoopClock(const ManualLoopClock&) = delete;
  ManualLoopClock& operator=(const ManualLoopClock&) = delete;

  void Set(long now);
  void Advance(long seconds);
};

}  // namespace testing
#endif

}  // namespace Net
