// The timer-event queue of a poll loop: timed callbacks that fire after a
// number of seconds of the loop clock (libnet/loop_clock.h) and again every
// that many seconds while they answer true, and per-cycle callbacks that the
// loop calls once before and once after every wait.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <list>
#include <memory>

#include "libnet/lock.h"

namespace Net {

class Events {
 public:
  // A timed callback.
  class Callback {
   public:
    // True keeps the event and schedules it again one period later; false
    // removes it.
    virtual bool Fire(int id, void* arg) = 0;
    // Called once for every queued event when the loop shuts down.
    virtual void Shutdown(int id, void* arg) {}
    virtual ~Callback() = default;
  };

  // A per-cycle callback; each answer of false removes the event.
  class Callback1 {
   public:
    virtual bool BeforePoll(int id, void* arg) = 0;
    virtual bool AfterPoll(int id, void* arg) = 0;
    virtual ~Callback1() = default;
  };

  virtual ~Events() = default;
  // Queues a timed event due `seconds` from the loop clock's last reading;
  // `arg` is handed back unchanged. Returns the event's id. Throws Net::Error
  // "AddEvent after shutdown call" once the queue is shut down, and for a
  // null callback or a negative period.
  virtual int AddEvent(std::shared_ptr<Callback> callback, int seconds, void* arg) = 0;
  // Queues a per-cycle event; returns its id. Throws Net::Error for a null
  // callback.
  virtual int AddEvent(std::shared_ptr<Callback1> callback, void* arg) = 0;
  // Removes the events with this id; an unknown id is ignored. A call of
  // the event under way on the loop's thread is not waited for.
  virtual void RemoveEvent(int id) = 0;
};

// Every operation takes the queue's lock, but no callback runs with it held:
// a callback may add and remove events of this queue and take any lock of
// its own, while other threads add and remove events meanwhile (the loop
// asks Timeout under its data lock, so a callback that registers with the
// loop or sends through a transport must not find this lock held).
class EventsImp : public Events {
 public:
  EventsImp() = default;
  EventsImp(const EventsImp&) = delete;
  EventsImp& operator=(const EventsImp&) = delete;

  int AddEvent(std::shared_ptr<Callback> callback, int seconds, void* arg) override EXCLUDES(lock_);
  int AddEvent(std::shared_ptr<Callback1> callback, void* arg) override EXCLUDES(lock_);
  void RemoveEvent(int id) override EXCLUDES(lock_);

  // Runs the per-cycle events (BeforePoll when `before`, else AfterPoll) and
  // the due timed events. After a shutdown, calls Shutdown of every queued
  // timed event instead and empties the timed list. An exception of a
  // callback leaves at once; the queue stays consistent.
  // One Run at a time: a Run called while another is under way (from a
  // callback, or another thread) returns at once.
  void Run(bool before) EXCLUDES(lock_);
  // Seconds until the first timed event is due (at least 0), -1 when none.
  long Timeout() EXCLUDES(lock_);
  // Closes the queue to timed events; the next Run with timed events queued
  // shuts them down.
  void Shutdown() EXCLUDES(lock_);
  // Restarts every timed event from the loop clock's last reading.
  void Fixup() EXCLUDES(lock_);

  // Called after a timed event was added (or restarted) from outside Run,
  // without the queue's lock held: the owning loop wakes up so that its wait
  // accounts for the new due time.
  void SetWakeHook(std::function<void()> hook) EXCLUDES(lock_);

 private:
  struct event_type {
    int id;
    long due;
    int period;
    std::shared_ptr<Callback> callback;
    void* arg;
    bool removed;
  };
  struct event_type1 {
    int id;
    std::shared_ptr<Callback1> callback;
    void* arg;
    bool removed;
  };
  typedef std::list<event_type> TimedList;
  typedef std::list<event_type1> CycleList;

  // Calls `call` with the lock released and takes it again; what the call
  // throws is handed back instead of leaving, so that the run is finished
  // under the lock before it goes on to the caller.
  template <class Call>
  std::exception_ptr unlocked(Call call) REQUIRES(lock_);
  // The per-cycle events, then the due timed events (or the shutdown of
  // every timed event); the first exception of a callback ends the walk.
  std::exception_ptr run_cycle_locked(bool before) REQUIRES(lock_);
  std::exception_ptr run_timed_locked(long now) REQUIRES(lock_);
  std::exception_ptr shut_down_timed_locked() REQUIRES(lock_);
  // Inserts before the first entry due later (after those due at the same
  // time).
  static void InsertByDue(TimedList& list, event_type&& event);
  // Sorts the timed list, clears the running flag and moves the pending
  // entries in; done on every exit of Run, so that an event added from a
  // callback does not wait for a later Run that happens to find something
  // due.
  void finish_run_locked() REQUIRES(lock_);
  void Wake() EXCLUDES(lock_);

  Lock lock_;
  // Some event may be queued: false only while every list is empty, so that
  // a loop without events asks without the lock. Raised under the lock.
  std::atomic<bool> queued_{false};
  TimedList timed_ GUARDED_BY(lock_);
  TimedList pending_timed_ GUARDED_BY(lock_);
  CycleList cycle_ GUARDED_BY(lock_);
  CycleList pending_cycle_ GUARDED_BY(lock_);
  int next_id_ GUARDED_BY(lock_) = 0;
  bool running_ GUARDED_BY(lock_) = false;
  bool shutdown_ GUARDED_BY(lock_) = false;
  std::function<void()> wake_ GUARDED_BY(lock_);
};

}  // namespace Net
