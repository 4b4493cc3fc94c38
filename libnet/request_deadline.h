// How long a blocking request may take: the deadline every client of this
// system gives each send and each wait for an answer, so that a service that
// stops answering (stopped, hung, flooded) fails the request instead of
// holding its caller for ever. One process-wide value, 30 seconds
// (kRequestDeadlineSeconds); only the test build moves it
// (libnet/testing/request_deadline.h).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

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

// A request that may honestly take longer than any short deadline (a scan of
// named files, the start or stop of an application, the supervisor's own
// stop): its caller waits while the peer is alive and at work on it, not
// for one number that would cut honest work, and still learns within about
// two deadlines that a peer hangs or is gone.
//
// While the object lives, a blocking wait for an answer on the calling
// thread (the synchronous transports of this library, and any waiter that
// asks PatienceLetsWait) that has waited its whole deadline asks `alive`
// instead of failing: true (the peer answered a short request on another
// connection, say) waits another deadline; false, or an exception, ends the
// wait with Net::Error ETIMEDOUT. `alive` runs on the calling thread with
// this patience suspended, so its own requests have the plain deadline.
// When `cancel` is not null, the wait looks at it at least every
// kPatienceSlice and ends with Net::Error EINTR once it is raised (a signal
// handler may raise it: the flag must be lock-free). Nested objects: the
// innermost holds until it goes. `cancel` must outlive the object.
class ScopedPatience {
 public:
  explicit ScopedPatience(std::function<bool()> alive,
                          const std::atomic<bool>* cancel = nullptr);
  ~ScopedPatience();
  ScopedPatience(const ScopedPatience&) = delete;
  ScopedPatience& operator=(const ScopedPatience&) = delete;

 private:
  friend bool PatienceLetsWait();
  friend bool PatientWait();
  friend bool WaitCancelled();

  std::function<bool()> alive_;
  const std::atomic<bool>* cancel_;
  ScopedPatience* previous_;
  bool probing_ = false;
};

// How often a patient wait looks at its cancel flag.
inline constexpr std::chrono::milliseconds kPatienceSlice{100};

// Whether a ScopedPatience lives on the calling thread (its probe's own
// requests included): a waiter then waits in slices of kPatienceSlice and
// looks at WaitCancelled between them.
bool PatientWait();
// For a waiter whose deadline has passed: asks the calling thread's patience
// (ScopedPatience) whether to wait another deadline. False without one.
bool PatienceLetsWait();
// Whether the calling thread's patience has its cancel flag raised (also
// while its probe runs).
bool WaitCancelled();

}  // namespace Net
