// The loop clock: one process-wide count of whole seconds of a monotonic
// clock. Descriptor time-outs and timer events of the poll loop count in it.
// It is read at program start and refreshed only when the poll loop calls
// Update, so time-outs started from any thread use the loop's last reading.
//
// The source is CLOCK_MONOTONIC_COARSE: the loop refreshes the clock twice a
// cycle, and the coarse clock is read from memory the kernel maps into the
// process, without a system call; its few milliseconds of lag do not matter
// to a count of whole seconds.
#pragma once

namespace Net {

class LoopClock {
 public:
  // The last reading.
  static long Now();
  // Reads the clock again and returns it.
  static long Update();
};

}  // namespace Net
