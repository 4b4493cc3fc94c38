// Tests only (the libnet_testing library, which no program links): a loop
// clock that stands still until the test moves it, so that time-outs are
// tested without waiting.
#pragma once

namespace Net {
namespace testing {

// While an object of this class lives, the loop clock is whatever the test
// sets and LoopClock::Update() leaves it alone. One at a time.
class ManualLoopClock {
 public:
  explicit ManualLoopClock(long start);
  // Lets the clock run again from the real reading.
  ~ManualLoopClock();
  ManualLoopClock(const ManualLoopClock&) = delete;
  ManualLoopClock& operator=(const ManualLoopClock&) = delete;

  void Set(long now);
  void Advance(long seconds);
};

}  // namespace testing
}  // namespace Net
