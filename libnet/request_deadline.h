// How long a blocking request may take: the deadline every client of this
// system gives each send and each wait for an answer, so that a service that
// stops answering (stopped, hung, flooded) fails the request instead of
// holding its caller for ever. One process-wide value, 30 seconds
// (kRequestDeadlineSeconds); only the test build moves it
// (libnet/testing/request_deadline.h).
#pragma once

#include <chrono>

namespace Net {

// The deadline now in force. Any thread.
std::chrono::milliseconds RequestDeadline();

// A shorter deadline for every blocking send and receive the calling thread
// makes while the object lives, however many reads a call takes (a caller
// that must not be held long, such as a window's thread). Nested objects:
// the innermost holds until it goes. 0 or above the request deadline: the
// request deadline.
class ScopedCallDeadline {
 public:
  explicit ScopedCallDeadline(std::chrono::milliseconds deadline);
  ~ScopedCallDeadline();
  ScopedCallDeadline(const ScopedCallDeadline&) = delete;
  ScopedCallDeadline& operator=(const ScopedCallDeadline&) = delete;

 private:
  std::chrono::milliseconds previous_;
};

// The deadline of the calling thread's blocking calls now: its
// ScopedCallDeadline's when shorter, else the request deadline.
std::chrono::milliseconds CallDeadline();

}  // namespace Net
