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

}  // namespace

// On every way out of Start (a handler or timer event may throw): erase the
// entries queued for removal, which no longer have an index record, drop
// the idle work not run, and forget the pass snapshots.
class ManagerImp::StartExit {
 public:
  explicit StartExit(ManagerImp& m) : m_(m) {}
  ~StartExit() {
    FdList dropped;
    std::vector<std::function<void()>> idle;
    Locker data(m_.data_lock_);
    m_.loop_thread_.store(std::thread::id());
    dropped = m_.take_erased();
    idle.swap(m_.idle_);
    m_.pass_listens_.clear();
    m_.pass_fds_.clear();
    m_.scratch_listens_.clear();
    data.unlock();
  }
  StartExit(const StartExit&) = delete;
  StartExit& operator=(const StartExit&) = delete;

 private:
  ManagerImp& m_;
};

ManagerImp::timeout::timeout() : start(LoopClock::Now()) {}

void ManagerImp::timeout::operator=(int seconds) {
  length = seconds;
  start = LoopClock::Now();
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
      interrupter_(std::make_shared<Interrupter>()) {}

ManagerImp::~ManagerImp() = default;

long ManagerImp::UpdateTime() { return LoopClock::Update(); }

bool ManagerImp::empty(const fd_type& e) {
  return e.removed || e.mask == 0 || e.fd->get_fd() < 0;
}

void ManagerImp::AddListener(std::shared_ptr<ListenSocket> listener) {
  if (!listener) throw Error("Invalid fd number");
  Locker data(data_lock_);
  listens_.push_back(fd_type{listener, kRead, -1, false, true, {}, {}});
}

int ManagerImp::place(fd_type& e, std::vector<pollfd>& set, Fill& fill) {
  if (set.size() <= static_cast<std::size_t>(fill.count)) set.resize(set.size() + kPollSetStep);
  pollfd& slot = set[fill.count];
  slot.fd = e.fd->get_fd();
  slot.events = 0;
  slot.revents = 0;
  // POLLIN as well: an event counter (the loop's wake-up) reports no
  // POLLRDNORM.
  if (e.mask & kRead) slot.events |= POLLIN | POLLRDNORM;
  if (e.mask & kAnyWrite) slot.events |= POLLWRNORM;

  const long now = LoopClock::Now();
  auto take = [&](const timeout& t) {
    if (!t()) return;
    long left = t.get(now);
    if (left == -1) return;
    fill.timeout = fill.timeout == -1 ? left : std::min(fill.timeout, left);
  };
  if (e.mask & kAnyWrite) take(e.write_timeout);
  if (e.mask & kRead) take(e.read_timeout);
  return fill.count++;
}

void ManagerImp::fill_poll(fd_type& e, std::vector<pollfd>& set, Fill& fill) {
  // An entry skipped now must not keep the slot of an earlier cycle: if it
  // is revived during this pass it would read another descriptor's events.
  if (empty(e)) {
    e.index = -1;
    return;
  }
  e.index = place(e, set, fill);
}

void ManagerImp::set_timeouts(fd_type& e) {
  if (e.mask & kRead) e.read_timeout = e.fd->get_read_timeout();
  if (e.mask & kAnyWrite) e.write_timeout = e.fd->get_write_timeout();
}

void ManagerImp::SetPoll(std::weak_ptr<ListenSocket> listener) {
  std::shared_ptr<ListenSocket> strong = listener.lock();
  if (!strong) throw Error("Invalid fd number");
  Locker data(data_lock_);
  auto found = std::find_if(listens_.begin(), listens_.end(),
                            [&](const fd_type& e) { return e.fd == strong; });
  if (found == listens_.end()) {
    listens_.push_front(fd_type{strong, kRead, -1, false, true, {}, {}});
  } else {
    // Removed but not yet erased: watch it again rather than lose it at the
    // next erasure.
    found->removed = false;
    found->mask = kRead;
  }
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
    fd_type& e = *found->second;
    e.removed = false;
    e.mask |= mask;
    set_timeouts(e);
  } else {
    fds_.push_back(fd_type{fd, mask, -1, false, false, {}, {}});
    auto it = std::prev(fds_.end());
    index_[fd.get()] = it;
    set_timeouts(*it);
  }
}

void ManagerImp::arm_locked(Interrupter& interrupter) {
  std::shared_ptr<NullFd> registration = interrupter.registration();
  if (!watches_locked(registration)) set_poll_locked(registration, PollMask::Read);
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
  } else {
    auto found = index_.find(strong.get());
    if (found == index_.end()) return;
    found->second->removed = true;
    found->second->mask = 0;
  }
  wake_locked();
}

bool ManagerImp::watches_locked(const FdP& fd) {
  auto found = index_.find(fd.get());
  return found != index_.end() && !empty(*found->second) && (found->second->mask & kRead);
}

void ManagerImp::Wake() {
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
  for (const auto& e : fds_)
    if (!empty(e)) live.push_back(e.fd);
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
  stop_woken_.store(true);
  interrupter_->break_();
}

void ManagerImp::remove_empty(FdList::iterator it) {
  auto found = index_.find(it->fd.get());
  if (found == index_.end() || found->second != it) throw Error("remove_empty() : Wrong descriptor");
  removal_.push_back(it);
  index_.erase(found);
  erase_due_ = true;
}

ManagerImp::FdList ManagerImp::take_erased() {
  FdList dropped;
  for (auto it : removal_) dropped.splice(dropped.end(), fds_, it);
  removal_.clear();
  erase_due_ = false;
  return dropped;
}

void ManagerImp::erase_removed() {
  // Only this thread queues entries for erasure: a pass that queued none
  // leaves the lock alone.
  if (!erase_due_) return;
  FdList dropped;
  Locker data(data_lock_);
  dropped = take_erased();
  data.unlock();
  // The descriptors (and whatever they own) go here, without the lock.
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
      in = true;
    }
  }
  if (in) call_handler(fd, [](IHandler& h, std::weak_ptr<Fd> w) { h.poll_in_timeout(w); });
}

bool ManagerImp::handle_fd(FdList::iterator it, const std::vector<pollfd>& set, int slot,
                           bool bound) {
  if (bound && timeouts_present_) handle_timeout(it);

  FdP fd;
  short revents = 0;
  bool out = false;
  bool in = false;
  {
    Locker data(data_lock_);
    fd_type& e = *it;
    if (slot == kEntrySlot) slot = e.index;
    if (slot < 0 || empty(e)) {
      if (bound && empty(e)) remove_empty(it);
      return false;
    }
    revents = set[slot].revents;
    // Most entries of a pass are not ready: one look under the lock, which
    // also tells that the entry is live, is all they cost.
    if (revents == 0) return false;
    fd = e.fd;
    if ((revents & kWriteReady) && (e.mask & kAnyWrite)) {
      if (e.write_timeout()) e.write_timeout.update();
      clear_write(e);
      out = true;
    } else {
      // No handler runs before the read's turn: the same look decides it.
      in = take_read(e, revents);
    }
  }
  if (out) {
    call_handler(fd, [](IHandler& h, std::weak_ptr<Fd> w) { h.poll_out(w); });
    Locker data(data_lock_);
    in = take_read(*it, revents);
  }
  if (in) call_handler(fd, [](IHandler& h, std::weak_ptr<Fd> w) { h.poll_in(w); });

  // Nothing ran: the entry is as live as it was a moment ago and nothing
  // was handled.
  if (!bound || !(out || in)) return false;
  Locker data(data_lock_);
  if (empty(*it)) remove_empty(it);
  handled_ = true;
  ++pass_handled_;
  return !timeouts_present_ && pass_handled_ >= poll_result_;
}

bool ManagerImp::take_read(fd_type& e, short revents) {
  if (empty(e) || !(revents & kReadReady) || !(e.mask & kRead)) return false;
  if (e.read_timeout()) e.read_timeout.update();
  if (!e.listening) e.mask &= ~kRead;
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
    handle_fd(scratch_listens_[i], scratch_set_, static_cast<int>(i), false);
}

void ManagerImp::dispatch_pass(bool listeners) {
  {
    Locker data(data_lock_);
    pass_listens_.clear();
    if (listeners)
      for (auto it = listens_.begin(); it != listens_.end(); ++it) pass_listens_.push_back(it);
    pass_fds_.clear();
    for (auto it = fds_.begin(); it != fds_.end(); ++it) pass_fds_.push_back(it);
    pass_handled_ = 0;
  }
  for (auto it : pass_listens_) handle_fd(it, poll_set_, kEntrySlot, false);
  int visited = 0;
  for (auto it : pass_fds_) {
    // After a shutdown listening sockets are left alone here as in the poll.
    if (++visited % kListenCheckEvery == 0 && !shutdown_.load()) handle_listens();
    if (handle_fd(it, poll_set_, kEntrySlot, true)) break;
  }
  pass_listens_.clear();
  pass_fds_.clear();
}

void ManagerImp::Start(bool once) {
  Locker run(run_lock_);
  StartExit exit(*this);
  {
    Locker data(data_lock_);
    loop_thread_.store(std::this_thread::get_id());
    interrupter_->clear();
  }

  while (!stop_.load()) {
    if (shutdown_.load() && !Busy()) {
      stop_.store(true);
      break;
    }
    events_->Run(true);

    Fill fill;
    Locker data(data_lock_);
    poll_result_ = 0;
    timeouts_present_ = false;
    if (!shutdown_.load()) {
      for (auto& e : listens_) fill_poll(e, poll_set_, fill);
    } else {
      for (auto& e : listens_) e.index = -1;
    }
    UpdateTime();
    arm_locked(*interrupter_);
    for (auto& e : fds_) fill_poll(e, poll_set_, fill);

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
    if (stop_.load()) break;
    // A stop or shutdown ends the wait it comes in; the drain above may have
    // taken its wake-up, and then this wait only looks.
    const bool stop_woken = stop_woken_.exchange(false);

    const int result = ::poll(poll_set_.data(), static_cast<nfds_t>(fill.count),
                              idle_first || stop_woken ? 0 : PollMilliseconds(wait));
    const int poll_errno = errno;

    FdList dropped;
    data.lock();
    poll_result_ = result;
    for (auto it = listens_.begin(); it != listens_.end();) {
      auto next = std::next(it);
      if (empty(*it)) dropped.splice(dropped.end(), listens_, it);
      it = next;
    }
    UpdateTime();
    data.unlock();
    dropped.clear();

    if (result == 0) {
      if (timeouts_present_) {
        dispatch_pass(false);
        erase_removed();
      }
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
    dispatch_pass(true);
    erase_removed();
    events_->Run(false);
    if (handled_ && once) break;
  }
}

}  // namespace Net
