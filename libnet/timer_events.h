// The timer-event queue of a poll loop: timed callbacks that fire after a
// number of seconds of the loop clock (libnet/loop_clock.h) and again every
// that many seconds while they answer true, and per-cycle callbacks that the
// loop calls once before and once after every wait.
#pragma once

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

  int AddEvent(std::shared_ptr<Callback> callback, int seconds, void* arg) override;
  int AddEvent(std::shared_ptr<Callback1> callback, void* arg) override;
  void RemoveEvent(int id) override;

  // Runs the per-cycle events (BeforePoll when `before`, else AfterPoll) and
  // the due timed events. After a shutdown, calls Shutdown of every queued
  // timed event instead and empties the timed list. An exception of a
  // callback leaves at once; the queue stays consistent.
  // One Run at a time: a Run called while another is under way (from a
  // callback, or another thread) returns at once.
  void Run(bool before);
  // Seconds until the first timed event is due (at least 0), -1 when none.
  long Timeout();
  // Closes the queue to timed events; the next Run with timed events queued
  // shuts them down.
  void Shutdown();
  // Restarts every timed event from the loop clock's last reading.
  void Fixup();

  // Called after a timed event was added (or restarted) from outside Run,
  // without the queue's lock held: the owning loop wakes up so that its wait
  // accounts for the new due time.
  void SetWakeHook(std::function<void()> hook);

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
  class RunExit;

  // Fires the due timed events; releases `guard` around each call.
  void RunTimed(long now, Locker<Lock<true>>& guard);
  // Inserts before the first entry due later (after those due at the same
  // time).
  static void InsertByDue(TimedList& list, event_type&& event);
  // Sorts the timed list, clears the running flag and moves the pending
  // entries in; done on every exit of Run.
  void FinishRun();
  void Wake();

  TimedList timed_;
  TimedList pending_timed_;
  CycleList cycle_;
  CycleList pending_cycle_;
  int next_id_ = 0;
  bool running_ = false;
  Lock<true> lock_;
  bool shutdown_ = false;
  std::function<void()> wake_;
};

}  // namespace Net
