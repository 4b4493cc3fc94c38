// The poll loop: one thread watches listening sockets and descriptors and
// calls their handlers when a descriptor becomes ready, when a read or write
// time-out expires, when it asks whether a handler is busy, and when it shuts
// down. It also runs its timer events (libnet/timer_events.h).
//
// Interest is one-shot: before a handler hears that its descriptor is
// readable (or writable), the loop clears that interest; a handler that wants
// more registers again with SetPoll. A descriptor left with no interest is
// dropped, with the loop's reference to it, before the loop next waits (in
// the next cycle's update of its poll set). Listening sockets keep their
// interest until removed.
//
// Registrations, removals and wake-ups from other threads wake a waiting
// loop; those of the loop's own thread (its handlers and timer events) cost
// no wake-up, since the loop brings its poll set up to date before it waits.
// The poll set is kept between cycles: what changed is updated, and a Wake
// has the whole set filled again from the descriptors.
//
// Time-outs count whole seconds of the loop clock (libnet/loop_clock.h) and
// start when the interest is registered; each is reported once, and clears
// the interest it belongs to.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "libnet/listen_socket.h"
#include "libnet/poll_interfaces.h"
#include "libnet/timer_events.h"

namespace Net {

class ManagerImp;

// Must be owned by a shared_ptr whenever descriptors hold it as their
// IPoller. Every operation may be called from any thread; handlers and timer
// events running on the loop's thread may call back into it.
class Manager : public IPoller {
 public:
  Manager();
  explicit Manager(std::shared_ptr<ListenSocket> listener);
  explicit Manager(const std::vector<std::shared_ptr<ListenSocket>>& listeners);
  // Releases every registered descriptor and the timer events. The loop must
  // not be running.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Watches a listening socket (again, when it was removed). Throws
  // Net::Error "Invalid fd number" for an expired pointer.
  void SetPoll(std::weak_ptr<ListenSocket> listener) override;
  // Adds `mask` (PollMask Read, Write, ReadWrite or WriteSecond) to the
  // descriptor's interest and restarts the time-outs of its directions.
  // Throws Net::Error "Invalid poll type mask" for any other mask and
  // "Invalid fd number" for a closed descriptor or an expired pointer;
  // nothing is registered then.
  void SetPoll(std::weak_ptr<Fd> fd, long mask) override;
  // SetPoll, with the same errors. The descriptor the loop's own thread is
  // serving (its handler runs now) is re-armed without a lookup and without
  // the loop's lock: the interest is added when the loop next takes its lock,
  // before it waits (or as the read's turn of the same event comes).
  void Arm(const FdP& fd, long mask) override;
  // Drops all interest of a descriptor or a listening socket; unknown or
  // closed descriptors are ignored.
  void RemovePoll(std::weak_ptr<Fd> fd) override;
  // Wakes a waiting loop, unless called from the loop's own thread.
  void Wake() override;

  // Runs the loop on the calling thread until it is stopped. With `once`,
  // returns after the first cycle that ended in a poll time-out or handled a
  // descriptor (a wake-up through SetPoll counts; a listening socket's event
  // does not). A second thread calling Start waits for the first. Throws
  // Net::Error when poll fails, and lets an exception of a handler or timer
  // event through; the loop stays usable afterwards.
  virtual void Start(bool once);
  // Ends the loop at its next check. A stopped manager stays stopped: Start
  // returns at once from then on.
  virtual void Stop();
  // Tells every handler to shut down and the timer events to close; from the
  // next cycle on listening sockets are no longer watched, and the loop
  // stops once no handler is busy.
  virtual void Shutdown();

  // Runs `work` once on the loop's thread when the loop next finds nothing to
  // do: after the handlers of a cycle have run, before the loop waits, when a
  // look at the descriptors (without waiting) finds none ready. Work that
  // can wait until then (flushing what the handlers buffered, say) is so
  // done while the peers prepare their next request, and once for a run of
  // requests that arrive together. Work given while other work waits runs
  // in the same pass, in order; work left when the loop ends is dropped
  // unrun. It runs without any lock of the loop held and may register
  // again; an exception it throws leaves Start as a handler's would.
  void WhenIdle(std::function<void()> work);

  // True when a registered descriptor's handler says it is busy.
  bool Busy() const;
  std::weak_ptr<Events> GetEvents() const;

 private:
  std::shared_ptr<ManagerImp> imp_;
};

typedef std::shared_ptr<Manager> ManagerP;

// Makes `error` leave the manager's loop: it is thrown, once, from the loop's
// next per-cycle call (right after the dispatch pass under way when called
// from a handler, else in the next cycle of the next Start), so that it ends
// the Start that runs it rather than the handler of one connection, whose
// failure the connection's server would answer and swallow. False, with
// nothing queued, when the manager's timer events are gone (shut down).
bool RaiseOnLoop(const Manager& manager, std::exception_ptr error);

}  // namespace Net
