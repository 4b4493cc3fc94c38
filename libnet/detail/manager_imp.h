// The poll loop behind Net::Manager (libnet/poll_loop.h).
//
// Locking. Lock order: run lock, then data lock, then the timer queue's
// lock; no lock of the loop is held while a handler or timer event runs. The
// run lock keeps one Start at a time. The data lock guards both lists, the
// removal and change lists, the index and the flags; the loop holds it while
// it brings the poll set up to date and erases entries, never while it
// waits, and never while it calls a handler or a timer event. So a handler
// may take its own locks and then register through SetPoll from any thread
// without meeting the loop in the opposite order. The one nesting the loop
// does itself is data lock, then the timer queue's lock (for Timeout); the
// queue runs its events without its lock, so that lock is always the
// innermost one.
//
// The poll set is kept from one cycle to the next: each live entry owns a
// slot in it. A registration, a removal or an event that clears an interest
// marks its entry changed, and before it waits the loop brings the slots of
// the changed entries up to date (a changed listening socket, a shutdown or
// a new Start fills the whole set again). A dispatch pass walks the
// slots that the poll reported and reaches their entries through the slots'
// owners; slots change owner only on the loop's thread outside a pass, and
// entries are erased only by the loop's thread outside a pass, so the
// owners stay valid through it while other threads add entries meanwhile.
// Entry fields are read and changed under the data lock; handlers are called
// after it is released. One exception: a handler that re-arms the entry being
// served (Arm, on the loop's thread) leaves the interest in the entry's
// atomic re-arm word, which the loop adds to the mask under its next taking
// of the lock, and which a removal clears.
//
// The wait's time-out comes from the earliest deadline of the entries'
// interest, looked for once per loop-clock second and kept in between.
#pragma once

#include <poll.h>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "libnet/listen_socket.h"
#include "libnet/lock.h"
#include "libnet/poll_interfaces.h"
#include "libnet/timer_events.h"

namespace Net {

class Interrupter;

class ManagerImp {
 public:
  // A read or write time-out of an entry, in loop-clock seconds.
  struct timeout {
    int length = -1;  // -1 none; 0 or less never expires
    long start;

    timeout();
    // Starts it at the loop-clock reading `from`.
    void set(int seconds, long from);
    void update();
    bool operator()() const { return length != -1; }
    // Seconds left (at least 0), or -1 when it never expires.
    long get(long now) const;
    bool expired(long now) const;
  };

  struct fd_type {
    fd_type(FdP fd, unsigned mask, bool listening)
        : fd(std::move(fd)), mask(mask), listening(listening) {}

    FdP fd;
    unsigned mask;
    int index = -1;  // slot in the poll set, -1 when not placed
    bool removed = false;
    bool listening;
    timeout read_timeout;
    timeout write_timeout;
    bool changed = false;  // queued in the change list
    bool erasing = false;  // queued for erasure
    // Interest its handler asked for again while the loop served it (Arm),
    // not yet added to `mask`: stored by the loop's thread without the data
    // lock, taken under it; a removal clears it.
    std::atomic<unsigned> rearm{0};
    bool rearm_queued = false;  // in the re-arm list; the loop's thread only
    // The loop clock when Arm last asked: the time-outs start then, as they
    // would have through SetPoll. The loop's thread only.
    long rearm_at = 0;
  };
  typedef std::list<fd_type> FdList;

  ManagerImp();
  ~ManagerImp();
  ManagerImp(const ManagerImp&) = delete;
  ManagerImp& operator=(const ManagerImp&) = delete;

  // Refreshes the loop clock.
  static long UpdateTime();

  void AddListener(std::shared_ptr<ListenSocket> listener) EXCLUDES(data_lock_);
  void SetPoll(std::weak_ptr<ListenSocket> listener) EXCLUDES(data_lock_);
  void SetPoll(std::weak_ptr<Fd> fd, long mask) EXCLUDES(data_lock_);
  // SetPoll of a descriptor its caller holds (IPoller::Arm). The
  // descriptor the loop's thread is serving is re-armed without a lookup
  // and without the data lock: the interest is added under the lock the
  // loop takes next anyway.
  void Arm(const FdP& fd, long mask) EXCLUDES(data_lock_);
  void RemovePoll(std::weak_ptr<Fd> fd) EXCLUDES(data_lock_);
  void Start(bool once) EXCLUDES(run_lock_, data_lock_);
  void Stop();
  void Shutdown() EXCLUDES(data_lock_);
  bool Busy() EXCLUDES(data_lock_);
  std::shared_ptr<EventsImp> events() const { return events_; }
  // Wakes a waiting loop so that it computes its wait again; nothing on the
  // loop's own thread.
  void Wake() EXCLUDES(data_lock_);
  // Queues work for the next idle moment (Net::Manager::WhenIdle).
  void WhenIdle(std::function<void()> work) EXCLUDES(data_lock_);

 private:
  class StartExit;
  struct Fill {
    int count = 0;
    long timeout = -1;
  };

  static bool empty(const fd_type& e);
  // Under the data lock: breaks the registration interrupter unless the
  // caller is the loop's thread, which brings its poll set up to date before
  // it waits.
  void wake_locked() REQUIRES(data_lock_);
  // Whether the descriptor has a live entry with read interest.
  bool watches_locked(const FdP& fd) REQUIRES(data_lock_);
  // SetPoll of a checked descriptor and mask, without the wake-up.
  void set_poll_locked(const FdP& fd, unsigned mask) REQUIRES(data_lock_);
  // Adds `mask` to a known entry's interest and restarts its time-outs
  // from the loop-clock reading `from`.
  void add_interest_locked(FdList::iterator it, unsigned mask, long from) REQUIRES(data_lock_);
  // Adds the interest asked for again through Arm to the entries' masks.
  void take_rearms_locked() REQUIRES(data_lock_);
  // take_rearms_locked for one entry.
  void take_rearm_locked(FdList::iterator it) REQUIRES(data_lock_);
  // Registers the interrupter's read end (wake_fd_) for reading unless it
  // is watched still, as its entry tells.
  void arm_locked() REQUIRES(data_lock_);
  // Puts the entry into the next slot of `set`; returns the slot.
  int place(fd_type& e, std::vector<pollfd>& set, Fill& fill);
  // The earliest deadline of the entry's interest (loop-clock seconds) into
  // `earliest` (-1: none yet).
  static void take_deadlines(const fd_type& e, long& earliest);
  // Restarts the time-outs of the entry's interest from the loop-clock
  // reading `from` and brings their deadlines into the kept earliest one.
  void set_timeouts(fd_type& e, long from) REQUIRES(data_lock_);
  // Queues a descriptor entry for the next update of its slot (a listening
  // entry makes the whole set be filled again).
  void changed_locked(FdList::iterator it) REQUIRES(data_lock_);
  // Brings the poll set up to date before a wait: every slot again after
  // `refill_`, else the changed entries' (an emptied entry is queued for
  // erasure). Fills in the wait's time-out from the entries' time-outs.
  // Empty listening entries leave the list into `dropped`.
  void update_set_locked(Fill& fill, FdList& dropped) REQUIRES(data_lock_);
  void refill_locked(FdList& dropped) REQUIRES(data_lock_);
  // Gives the entry a slot, or updates the one it has; one without
  // interest loses its slot.
  void update_slot_locked(FdList::iterator it) REQUIRES(data_lock_);
  // Frees a slot; the last slot's entry moves into it. Outside a pass only.
  void free_slot_locked(int slot) REQUIRES(data_lock_);
  // Reports the expired time-outs of every entry, once per loop-clock
  // second (no time-out can expire between two readings of the same
  // second).
  void check_timeouts() EXCLUDES(data_lock_);
  // The descriptors of the non-empty entries.
  std::vector<FdP> live_fds() EXCLUDES(data_lock_);
  // Queues an empty entry for erasure; the index must know it.
  void remove_empty(FdList::iterator it) REQUIRES(data_lock_);
  // remove_empty unless it is queued already.
  void drop_locked(FdList::iterator it) REQUIRES(data_lock_);
  void drop_emptied_locked() REQUIRES(data_lock_);
  // Moves the queued entries out of the descriptor list (under the data
  // lock); the caller lets them go after releasing it, since a descriptor's
  // destructor may reach anything.
  FdList take_erased() REQUIRES(data_lock_);
  // Takes the idle work out under the data lock and runs it without.
  void run_idle() EXCLUDES(data_lock_);
  // Dispatches the ready slots of the last wait (listening sockets only
  // with `listeners`), after the time-outs when there may be any.
  void dispatch_pass(bool listeners) EXCLUDES(data_lock_);
  // Dispatches one entry from slot `slot` of `set`. Bound: the descriptor
  // pass, which removes emptied entries and counts what it handled.
  void handle_fd(FdList::iterator it, const std::vector<pollfd>& set, int slot, bool bound)
      EXCLUDES(data_lock_);
  // Read readiness of a live entry with read interest: restarts its read
  // time-out and clears the interest (a listening entry keeps it).
  bool take_read(FdList::iterator it, short revents) REQUIRES(data_lock_);
  void handle_timeout(FdList::iterator it) EXCLUDES(data_lock_);
  // Every 100 descriptors of a pass: serves listening sockets that are ready.
  void handle_listens() EXCLUDES(data_lock_);
  // Calls a handler operation on a descriptor, without any lock held.
  template <class Call>
  static void call_handler(const FdP& fd, Call call);

  Lock run_lock_;
  mutable Lock data_lock_ ACQUIRED_AFTER(run_lock_);
  FdList listens_ GUARDED_BY(data_lock_);
  FdList fds_ GUARDED_BY(data_lock_);
  std::vector<FdList::iterator> removal_ GUARDED_BY(data_lock_);
  std::vector<std::function<void()>> idle_ GUARDED_BY(data_lock_);
  // Looked up on every registration, which a served connection makes per
  // request: hashed, as nothing walks it in order.
  std::unordered_map<Fd*, FdList::iterator> index_ GUARDED_BY(data_lock_);
  // Descriptor entries whose slot is to be updated before the next wait.
  std::vector<FdList::iterator> changes_ GUARDED_BY(data_lock_);
  // The whole poll set is to be filled again before the next wait.
  std::atomic<bool> refill_{true};
  // An entry may have a time-out: the waits and the passes look at them.
  bool timeouts_possible_ GUARDED_BY(data_lock_) = false;
  // The earliest deadline of the placed entries' interest (-1: none), kept
  // from the loop-clock second earliest_at_ on; never later than the real
  // one (update_set_locked).
  long earliest_ GUARDED_BY(data_lock_) = -1;
  long earliest_at_ GUARDED_BY(data_lock_) = -1;
  // The poll set, its slots' entries and how many slots are used: changed
  // under the data lock by the loop's thread only, read by it without.
  std::vector<pollfd> poll_set_;
  std::vector<FdList::iterator> slot_entry_;
  int slots_ = 0;
  int polled_ = 0;  // slots of the last wait
  std::atomic<bool> stop_{false};
  std::atomic<bool> shutdown_{false};
  // Stop or Shutdown came since the loop last looked before a wait.
  std::atomic<bool> stop_woken_{false};
  // The thread inside Start, or none.
  std::atomic<std::thread::id> loop_thread_{};
  std::shared_ptr<EventsImp> events_;
  int poll_result_ = 0;
  bool handled_ = false;
  bool timeouts_present_ = false;
  // Wakes the loop for registration changes, Stop and Shutdown.
  std::shared_ptr<Interrupter> interrupter_;
  // Its registration, made once: asked for on every cycle.
  const FdP wake_fd_;

  // Loop thread only.
  std::vector<FdList::iterator> pass_fds_;
  // The entry whose handler runs now, and whether there is one.
  FdList::iterator serving_;
  bool serving_set_ = false;
  // Entries re-armed through Arm while served; their interest is added
  // under the next taking of the data lock.
  std::vector<FdList::iterator> rearms_;
  long timeouts_checked_ = -1;  // the loop-clock second of the last check
  bool erase_due_ = false;  // the removal list has entries
  std::vector<pollfd> scratch_set_;
  std::vector<FdList::iterator> scratch_listens_;
};

}  // namespace Net
