// Tests only (the libnet_testing library, which no program links): a loop
// clock that stands still until the test moves it, so that time-outs are
// tested without waiting.
#pragma once

#include <atomic>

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

// A manual loop clock that processes forked while it lives follow too, for
// code that runs its loops in a child of the test: the count lives in a
// page shared with every such child, and each loop's refresh reads it. Any
// process of the tree may move it; a loop that waits sees the new time when
// it next wakes (a descriptor, a signal, the end of its current wait). One
// manual clock at a time, of either kind.
class SharedLoopClock {
 public:
  // Throws std::system_error when the page cannot be mapped.
  explicit SharedLoopClock(long start);
  // In the process that made it: lets the clock run again, as above.
  ~SharedLoopClock();
  SharedLoopClock(const SharedLoopClock&) = delete;
  SharedLoopClock& operator=(const SharedLoopClock&) = delete;

  void Set(long now);
  void Advance(long seconds);
  long Now() const;

 private:
  std::atomic<long>* shared_;
  ManualLoopClock hold_;
};

}  // namespace testing
}  // namespace Net
