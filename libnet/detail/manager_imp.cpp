#include "libnet/detail/manager_imp.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include "common_files/exception.h"
#include "libnet/detail/interrupter.h"
#include "libnet/error.h"
#include "libnet/loop_clock.h"

namespace Net {

namespace {

constexpr unsigned kRead = PollMask::Read;
constexpr unsigned kWrite = PollMask::Write;
constexpr unsigned kWriteSecond = PollMask::WriteSecond;
constexpr unsigned kAnyWrite = kWrite | kWriteSecond;

// Slots are added to the poll set this many at a time; it never shrinks.
constexpr std::size_t kPollSetStep = 100;
// A dispatch pass looks at the listening sockets again after this many
// descriptors, so that connections are accepted while many are busy.
constexpr int kListenCheckEvery = 100;

constexpr short kWriteReady = POLLOUT | POLLERR | POLLHUP | POLLNVAL | POLLWRNORM;
constexpr short kReadReady = POLLIN | POLLERR | POLLHUP | POLLNVAL | POLLRDNORM;

// One write interest goes per event: the plain one first, the second kind
// when it is alone (a mask of read and the second kind must lose the latter).
void clear_write(ManagerImp::fd_type& e) {
  if (e.mask & kWrite)
    e.mask &= ~kWrite;
  else
    e.mask &= ~kWriteSecond;
}

int PollMilliseconds(long seconds) {
  if (seconds < 0) return -1;
  if (seconds > INT_MAX / 1000) return INT_MAX;
  return static_cast<int>(seconds * 1000);
}

// The poll events of an interest mask. POLLIN as well: an event counter (the
// loop's wake-up) reports no POLLRDNORM.
short PollEvents(unsigned mask) {
  short events = 0;
  if (mask & kRead) events |= POLLIN | POLLRDNORM;
  if (mask & kAnyWrite) events |= POLLWRNORM;
  return events;
}

}  // namespace

// On every way out of Start (a handler or timer event may throw): erase the
// emptied entries and those queued for removal, which no longer have an
// index record, drop the idle work not run, and forget the pass snapshots.
class ManagerImp::StartExit {
 public:
  explicit StartExit(ManagerImp& m) : m_(m) {}
  ~StartExit() {
    FdList dropped;
    std::vector<std::function<void()>> idle;
    Locker data(m_.data_lock_);
    m_.loop_thread_.store(std::thread::id());
    m_.serving_set_ = false;
    // Re-armed entries keep their interest for the next Start.
    m_.take_rearms_locked();
    // A pass left by a throw has not dropped what its handlers emptied.
    m_.drop_emptied_locked();
    dropped = m_.take_erased();
    idle.swap(m_.idle_);
    m_.pass_fds_.clear();
    m_.scratch_listens_.clear();
    // The next Start fills its poll set afresh.
    m_.refill_.store(true);
    data.unlock();
  }
  StartExit(const StartExit&) = delete;
  StartExit& operator=(const StartExit&) = delete;

 private:
  ManagerImp& m_;
};

ManagerImp::timeout::timeout() : start(LoopClock::Now()) {}

void ManagerImp::timeout::set(int seconds, long from) {
  length = seconds;
  start = from;
}

void ManagerImp::timeout::update() { start = LoopClock::Now(); }

long ManagerImp::timeout::get(long now) const {
  if (length <= 0) return -1;
  long left = length + start - now;
  return left < 0 ? 0 : left;
}

bool ManagerImp::timeout::expired(long now) const {
  return length > 0 && now - start >= length;
}

ManagerImp::ManagerImp()
    : events_(std::make_shared<EventsImp>()),
      interrupter_(std::make_shared<Interrupter>()),
      wake_fd_(interrupter_->registration()) {}

ManagerImp::~ManagerImp() = default;

long ManagerImp::UpdateTime() { return LoopClock::Update(); }

bool ManagerImp::empty(const fd_type& e) {
  return e.removed || e.mask == 0 || e.fd->get_fd() < 0;
}

void ManagerImp::AddListener(std::shared_ptr<ListenSocket> listener) {
  if (!listener) throw Error("Invalid fd number");
  Locker data(data_lock_);
  listens_.emplace_back(listener, kRead, true);
  refill_.store(true);
}

int ManagerImp::place(fd_type& e, std::vector<pollfd>& set, Fill& fill) {
  if (set.size() <= static_cast<std::size_t>(fill.count)) set.resize(set.size() + kPollSetStep);
  pollfd& slot = set[fill.count];
  slot.fd = e.fd->get_fd();
  slot.events = PollEvents(e.mask);
  slot.revents = 0;
  return fill.count++;
}

void ManagerImp::set_timeouts(fd_type& e, long from) {
  if (e.mask & kRead) e.read_timeout.set(e.fd->get_read_timeout(), from);
  if (e.mask & kAnyWrite) e.write_timeout.set(e.fd->get_write_timeout(), from);
  if (e.read_timeout.length > 0 || e.write_timeout.length > 0) {
    timeouts_possible_ = true;
    // A deadline earlier than the kept one would otherwise be waited past.
    take_deadlines(e, earliest_);
  }
}

void ManagerImp::take_deadlines(const fd_type& e, long& earliest) {
  auto take = [&](const timeout& t) {
    if (t.length <= 0) return;
    const long deadline = t.start + t.length;
    earliest = earliest == -1 ? deadline : std::min(earliest, deadline);
  };
  if (e.mask & kAnyWrite) take(e.write_timeout);
  if (e.mask & kRead) take(e.read_timeout);
}

void ManagerImp::changed_locked(FdList::iterator it) {
  if (it->listening) {
    refill_.store(true);
    return;
  }
  if (it->changed) return;
  it->changed = true;
  changes_.push_back(it);
}

void ManagerImp::free_slot_locked(int slot) {
  const int last = slots_ - 1;
  if (slot != last) {
    poll_set_[slot] = poll_set_[last];
    slot_entry_[slot] = slot_entry_[last];
    slot_entry_[slot]->index = slot;
  }
  --slots_;
}

void ManagerImp::update_slot_locked(FdList::iterator it) {
  fd_type& e = *it;
  if (empty(e)) {
    if (e.index >= 0) free_slot_locked(e.index);
    e.index = -1;
    // Dropped now, unless it is queued for erasure already.
    if (!e.listening) {
      drop_locked(it);
    }
    return;
  }
  if (e.index < 0) {
    if (poll_set_.size() <= static_cast<std::size_t>(slots_)) {
      poll_set_.resize(poll_set_.size() + kPollSetStep);
      slot_entry_.resize(poll_set_.size());
    }
    e.index = slots_++;
    slot_entry_[e.index] = it;
  }
  pollfd& slot = poll_set_[e.index];
  slot.fd = e.fd->get_fd();
  slot.events = PollEvents(e.mask);
  slot.revents = 0;
}

void ManagerImp::refill_locked(FdList& dropped) {
  slots_ = 0;
  for (auto it : changes_) it->changed = false;
  changes_.clear();
  for (auto it = listens_.begin(); it != listens_.end();) {
    auto next = std::next(it);
    it->index = -1;
    if (empty(*it))
      dropped.splice(dropped.end(), listens_, it);
    else if (!shutdown_.load())  // after a shutdown they are no longer watched
      update_slot_locked(it);
    it = next;
  }
  for (auto& e : fds_) e.index = -1;
  for (auto it = fds_.begin(); it != fds_.end(); ++it) update_slot_locked(it);
}

void ManagerImp::update_set_locked(Fill& fill, FdList& dropped) {
  if (refill_.exchange(false)) {
    refill_locked(dropped);
  } else {
    for (auto it : changes_) {
      it->changed = false;
      update_slot_locked(it);
    }
    changes_.clear();
  }
  fill.count = slots_;
  if (!timeouts_possible_) return;
  const long now = LoopClock::Now();
  // The earliest deadline is looked for once per second of the loop clock,
  // and again when it is due; in between it is kept, and a registration
  // brings its own deadlines in (set_timeouts). A kept deadline is never
  // later than the real one: interest that went, or a time-out that started
  // again, leaves only an early wake-up, after which it is looked for anew.
  if (earliest_at_ != now || (earliest_ != -1 && earliest_ <= now)) {
    earliest_at_ = now;
    earliest_ = -1;
    bool any = false;
    for (int slot = 0; slot < slots_; ++slot) {
      const fd_type& e = *slot_entry_[slot];
      any = any || e.read_timeout.length > 0 || e.write_timeout.length > 0;
      take_deadlines(e, earliest_);
    }
    // None left: the next registration with a time-out says so again.
    if (!any) timeouts_possible_ = false;
  }
  if (earliest_ != -1) fill.timeout = std::max(earliest_ - now, 0L);
}

void ManagerImp::SetPoll(std::weak_ptr<ListenSocket> listener) {
  std::shared_ptr<ListenSocket> strong = listener.lock();
  if (!strong) throw Error("Invalid fd number");
  Locker data(data_lock_);
  auto found = std::find_if(listens_.begin(), listens_.end(),
                            [&](const fd_type& e) { return e.fd == strong; });
  if (found == listens_.end()) {
    listens_.emplace_front(strong, kRead, true);
  } else {
    // Removed but not yet erased: watch it again rather than lose it at the
    // next erasure.
    found->removed = false;
    found->mask = kRead;
  }
  refill_.store(true);
  wake_locked();
}

void ManagerImp::SetPoll(std::weak_ptr<Fd> fd, long mask) {
  if (mask != PollMask::Read && mask != PollMask::Write && mask != PollMask::ReadWrite &&
      mask != PollMask::WriteSecond)
    throw Error("Invalid poll type mask");
  FdP strong = fd.lock();
  if (!strong || strong->get_fd() < 0) throw Error("Invalid fd number");
  Locker data(data_lock_);
  set_poll_locked(strong, static_cast<unsigned>(mask));
  wake_locked();
}

void ManagerImp::set_poll_locked(const FdP& fd, unsigned mask) {
  auto found = index_.find(fd.get());
  if (found != index_.end()) {
    add_interest_locked(found->second, mask, LoopClock::Now());
  } else {
    fds_.emplace_back(fd, mask, false);
    auto it = std::prev(fds_.end());
    index_[fd.get()] = it;
    set_timeouts(*it, LoopClock::Now());
    changed_locked(it);
  }
}

void ManagerImp::add_interest_locked(FdList::iterator it, unsigned mask, long from) {
  fd_type& e = *it;
  e.removed = false;
  e.mask |= mask;
  set_timeouts(e, from);
  changed_locked(it);
}

void ManagerImp::Arm(const FdP& fd, long mask) {
  if (mask != PollMask::Read && mask != PollMask::Write && mask != PollMask::ReadWrite &&
      mask != PollMask::WriteSecond)
    throw Error("Invalid poll type mask");
  if (!fd || fd->get_fd() < 0) throw Error("Invalid fd number");
  // The serving entry is the loop thread's own: it is neither erased nor
  // given a new descriptor while its handler runs.
  if (std::this_thread::get_id() == loop_thread_.load(std::memory_order_relaxed) &&
      serving_set_ && serving_->fd.get() == fd.get()) {
    serving_->rearm.fetch_or(static_cast<unsigned>(mask));
    serving_->rearm_at = LoopClock::Now();
    if (!serving_->rearm_queued) {
      serving_->rearm_queued = true;
      rearms_.push_back(serving_);
    }
    return;
  }
  Locker data(data_lock_);
  set_poll_locked(fd, static_cast<unsigned>(mask));
  wake_locked();
}

void ManagerImp::take_rearm_locked(FdList::iterator it) {
  it->rearm_queued = false;
  // Nothing left when the descriptor was removed since.
  const unsigned mask = it->rearm.exchange(0);
  if (mask) add_interest_locked(it, mask, it->rearm_at);
}

void ManagerImp::take_rearms_locked() {
  for (auto it : rearms_) take_rearm_locked(it);
  rearms_.clear();
}

void ManagerImp::arm_locked() {
  if (!watches_locked(wake_fd_)) set_poll_locked(wake_fd_, PollMask::Read);
}

void ManagerImp::RemovePoll(std::weak_ptr<Fd> fd) {
  FdP strong = fd.lock();
  if (!strong) return;
  Locker data(data_lock_);
  if (strong->get_fd() < 0) return;
  if (dynamic_cast<ListenSocket*>(strong.get()) != nullptr) {
    auto found = std::find_if(listens_.begin(), listens_.end(),
                              [&](const fd_type& e) { return e.fd == strong; });
    if (found == listens_.end()) return;
    found->removed = true;
    found->mask = 0;
    changed_locked(found);
  } else {
    auto found = index_.find(strong.get());
    if (found == index_.end()) return;
    found->second->removed = true;
    found->second->mask = 0;
    found->second->rearm.store(0);
    changed_locked(found->second);
  }
  wake_locked();
}

bool ManagerImp::watches_locked(const FdP& fd) {
  auto found = index_.find(fd.get());
  return found != index_.end() && !empty(*found->second) && (found->second->mask & kRead);
}

void ManagerImp::Wake() {
  // A descriptor closed after its removal is already out of the kept set
  // (the removal marked its entry): waking the loop is all that is left.
  if (std::this_thread::get_id() == loop_thread_.load(std::memory_order_relaxed)) return;
  Locker data(data_lock_);
  interrupter_->break_();
}

void ManagerImp::WhenIdle(std::function<void()> work) {
  Locker data(data_lock_);
  idle_.push_back(std::move(work));
  wake_locked();
}

void ManagerImp::run_idle() {
  std::vector<std::function<void()>> work;
  {
    Locker data(data_lock_);
    work.swap(idle_);
  }
  for (auto& w : work) w();
}

void ManagerImp::wake_locked() {
  if (std::this_thread::get_id() != loop_thread_.load(std::memory_order_relaxed))
    interrupter_->break_();
}

// The flag before the wake-up: a loop whose drain took this wake-up finds
// the flag raised when it looks again before it waits.
void ManagerImp::Stop() {
  stop_.store(true);
  stop_woken_.store(true);
  interrupter_->break_();
}

std::vector<FdP> ManagerImp::live_fds() {
  std::vector<FdP> live;
  Locker data(data_lock_);
  // An entry re-armed while served counts with the interest it asked for.
  for (const auto& e : fds_)
    if (!empty(e) || (!e.removed && e.rearm.load() != 0 && e.fd->get_fd() >= 0))
      live.push_back(e.fd);
  return live;
}

bool ManagerImp::Busy() {
  // Handlers answer without the data lock: they take their own locks, which
  // their owners hold while they register with this loop.
  for (const FdP& fd : live_fds()) {
    HandlerP handler = fd->get_handler();
    if (handler && handler->busy(fd)) return true;
  }
  return false;
}

void ManagerImp::Shutdown() {
  for (const FdP& fd : live_fds()) {
    HandlerP handler = fd->get_handler();
    if (handler) handler->shutdown(fd);
  }
  events_->Shutdown();
  shutdown_.store(true);
  refill_.store(true);  // without the listening sockets
  stop_woken_.store(true);
  interrupter_->break_();
}

void ManagerImp::remove_empty(FdList::iterator it) {
  auto found = index_.find(it->fd.get());
  if (found == index_.end() || found->second != it) throw Error("remove_empty() : Wrong descriptor");
  removal_.push_back(it);
  index_.erase(found);
  it->erasing = true;
  erase_due_ = true;
}

void ManagerImp::drop_locked(FdList::iterator it) {
  if (!it->erasing) remove_empty(it);
}

void ManagerImp::drop_emptied_locked() {
  // The entries a pass's handlers left empty are in the change list.
  for (auto it : changes_)
    if (empty(*it)) drop_locked(it);
}

ManagerImp::FdList ManagerImp::take_erased() {
  FdList dropped;
  bool changed = false;
  for (auto it : removal_) {
    if (it->index >= 0) free_slot_locked(it->index);
    it->index = -1;
    changed = changed || it->changed;
  }
  // One walk of the change list, however many of them go.
  if (changed)
    changes_.erase(std::remove_if(changes_.begin(), changes_.end(),
                                  [](FdList::iterator it) { return it->erasing; }),
                   changes_.end());
  for (auto it : removal_) dropped.splice(dropped.end(), fds_, it);
  removal_.clear();
  erase_due_ = false;
  return dropped;
}

template <class Call>
void ManagerImp::call_handler(const FdP& fd, Call call) {
  HandlerP handler = fd->get_handler();
  if (handler) call(*handler, std::weak_ptr<Fd>(fd));
}

void ManagerImp::handle_timeout(FdList::iterator it) {
  const long now = LoopClock::Now();
  FdP fd;
  bool out = false;
  {
    Locker data(data_lock_);
    fd_type& e = *it;
    if (empty(e)) return;
    fd = e.fd;
    if ((e.mask & kAnyWrite) && e.write_timeout.expired(now)) {
      clear_write(e);
      changed_locked(it);
      out = true;
    }
  }
  if (out) call_handler(fd, [](IHandler& h, std::weak_ptr<Fd> w) { h.poll_out_timeout(w); });
  bool in = false;
  {
    Locker data(data_lock_);
    fd_type& e = *it;
    if (!empty(e) && (e.mask & kRead) && e.read_timeout.expired(now)) {
      e.mask &= ~kRead;
      changed_locked(it);
      in = true;
    }
  }
  // An entry emptied here is in the change list, which the next update of
  // the poll set drops.
  if (in) call_handler(fd, [](IHandler& h, std::weak_ptr<Fd> w) { h.poll_in_timeout(w); });
}

void ManagerImp::handle_fd(FdList::iterator it, const std::vector<pollfd>& set, int slot,
                           bool bound) {
  FdP fd;
  const short revents = set[slot].revents;
  bool out = false;
  bool in = false;
  {
    Locker data(data_lock_);
    fd_type& e = *it;
    if (empty(e)) {
      if (bound) {
        drop_locked(it);
      }
      return;
    }
    fd = e.fd;
    if ((revents & kWriteReady) && (e.mask & kAnyWrite)) {
      if (e.write_timeout()) e.write_timeout.update();
      clear_write(e);
      changed_locked(it);
      out = true;
    } else {
      // No handler runs before the read's turn: the same look decides it.
      in = take_read(it, revents);
    }
  }
  serving_ = it;
  serving_set_ = true;
  struct Served {
    bool& set;
    ~Served() { set = false; }
  } served{serving_set_};
  if (out) {
    call_handler(fd, [](IHandler& h, std::weak_ptr<Fd> w) { h.poll_out(w); });
    Locker data(data_lock_);
    // The read's turn sees what the write's handler asked for, as it would
    // have through SetPoll.
    if (it->rearm_queued) take_rearm_locked(it);
    in = take_read(it, revents);
  }
  if (in) call_handler(fd, [](IHandler& h, std::weak_ptr<Fd> w) { h.poll_in(w); });
  // An entry the handler left empty is in the change list: the next update
  // of the poll set drops it.
  if (bound && (out || in)) handled_ = true;
}

bool ManagerImp::take_read(FdList::iterator it, short revents) {
  fd_type& e = *it;
  if (empty(e) || !(revents & kReadReady) || !(e.mask & kRead)) return false;
  if (e.read_timeout()) e.read_timeout.update();
  if (!e.listening) {
    e.mask &= ~kRead;
    changed_locked(it);
  }
  return true;
}

void ManagerImp::handle_listens() {
  Fill fill;
  {
    Locker data(data_lock_);
    scratch_listens_.clear();
    for (auto it = listens_.begin(); it != listens_.end(); ++it) {
      if (empty(*it)) continue;
      place(*it, scratch_set_, fill);
      scratch_listens_.push_back(it);
    }
  }
  if (fill.count == 0) return;
  // An interrupted check is simply skipped; the next cycle polls them anyway.
  if (::poll(scratch_set_.data(), static_cast<nfds_t>(fill.count), 0) <= 0) return;
  for (std::size_t i = 0; i < scratch_listens_.size(); ++i)
    if (scratch_set_[i].revents)
      handle_fd(scratch_listens_[i], scratch_set_, static_cast<int>(i), false);
}

void ManagerImp::check_timeouts() {
  const long now = LoopClock::Now();
  if (now == timeouts_checked_) return;
  timeouts_checked_ = now;
  {
    Locker data(data_lock_);
    pass_fds_.clear();
    for (auto it = fds_.begin(); it != fds_.end(); ++it)
      if (it->read_timeout.length > 0 || it->write_timeout.length > 0) pass_fds_.push_back(it);
  }
  // Entries are erased only by this thread, after the pass.
  for (auto it : pass_fds_) handle_timeout(it);
  pass_fds_.clear();
}

void ManagerImp::dispatch_pass(bool listeners) {
  if (timeouts_present_) check_timeouts();
  // The slots are the poll's, in order; they change owner only between
  // passes. A slot's owner may have been emptied meanwhile: handle_fd
  // looks under the lock.
  int ready = 0;
  int visited = 0;
  for (int slot = 0; slot < polled_ && ready < poll_result_; ++slot) {
    if (poll_set_[slot].revents == 0) continue;
    ++ready;
    const FdList::iterator it = slot_entry_[slot];
    if (it->listening) {
      if (listeners) handle_fd(it, poll_set_, slot, false);
      continue;
    }
    // After a shutdown listening sockets are left alone here as in the poll.
    if (++visited % kListenCheckEvery == 0 && !shutdown_.load()) handle_listens();
    handle_fd(it, poll_set_, slot, true);
  }
}

void ManagerImp::Start(bool once) {
  Locker run(run_lock_);
  StartExit exit(*this);
  {
    Locker data(data_lock_);
    loop_thread_.store(std::this_thread::get_id());
    interrupter_->clear();
  }
  refill_.store(true);
  timeouts_checked_ = -1;

  while (!stop_.load()) {
    if (shutdown_.load() && !Busy()) {
      stop_.store(true);
      break;
    }
    events_->Run(true);

    Fill fill;
    FdList dropped;
    Locker data(data_lock_);
    poll_result_ = 0;
    timeouts_present_ = false;
    UpdateTime();
    take_rearms_locked();
    arm_locked();
    update_set_locked(fill, dropped);
    // Entries emptied since the last pass (dropped by the update) go now,
    // outside a pass.
    if (erase_due_) dropped.splice(dropped.end(), take_erased());

    // Asked under the data lock: a timed event added after this answer wakes
    // the loop through the interrupter, which is drained just below.
    const long timer = events_->Timeout();
    long wait = timer;
    if (fill.timeout != -1) {
      wait = timer != -1 ? std::min(fill.timeout, timer) : fill.timeout;
      timeouts_present_ = true;
    }
    // Wake-ups of other threads up to now are in the poll set: drain them
    // (no system call when there were none); later ones wake the poll.
    interrupter_->clear();
    // With idle work waiting the loop only looks: it waits once that ran.
    const bool idle_first = !idle_.empty();
    data.unlock();
    // The descriptors (and whatever they own) go here, without the lock.
    dropped.clear();
    if (stop_.load()) break;
    // A stop or shutdown ends the wait it comes in; the drain above may have
    // taken its wake-up, and then this wait only looks.
    const bool stop_woken = stop_woken_.exchange(false);

    polled_ = fill.count;
    const int result = ::poll(poll_set_.data(), static_cast<nfds_t>(fill.count),
                              idle_first || stop_woken ? 0 : PollMilliseconds(wait));
    const int poll_errno = errno;
    // Read by this thread only, which alone writes it.
    poll_result_ = result;
    UpdateTime();

    if (result == 0) {
      // What the time-outs emptied goes with the next cycle's update.
      if (timeouts_present_) check_timeouts();
      events_->Run(false);
      if (idle_first) {
        run_idle();
        continue;
      }
      if (once) return;
      continue;
    }
    if (stop_.load()) break;
    if (result < 0) {
      if (poll_errno != EINTR) throw Error(CommonFiles::Util::GetErrnoMsg(poll_errno), poll_errno);
      events_->Run(false);
      if (shutdown_.load() && !Busy()) {
        stop_.store(true);
        break;
      }
      continue;
    }

    handled_ = false;
    // The entries the pass emptied are in the change list: the next cycle's
    // update of the poll set, under the lock it takes anyway, drops them.
    dispatch_pass(true);
    events_->Run(false);
    if (handled_ && once) break;
  }
}

}  // namespace Net
