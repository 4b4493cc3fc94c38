#include "libnet/timer_events.h"

#include <utility>

#include "libnet/error.h"
#include "libnet/loop_clock.h"

namespace Net {

template <class Call>
std::exception_ptr EventsImp::unlocked(Call call) {
  lock_.unlock();
  std::exception_ptr failure;
  try {
    call();
  } catch (...) {
    failure = std::current_exception();
  }
  lock_.lock();
  return failure;
}

void EventsImp::InsertByDue(TimedList& list, event_type&& event) {
  auto it = list.begin();
  while (it != list.end() && it->due <= event.due) ++it;
  list.insert(it, std::move(event));
}

int EventsImp::AddEvent(std::shared_ptr<Callback> callback, int seconds, void* arg) {
  Locker guard(lock_);
  const int id = next_id_++;  // used up even when the call fails
  if (!callback) throw Error("AddEvent with no callback");
  if (seconds < 0) throw Error("AddEvent with a negative period");
  event_type event{id, LoopClock::Now() + seconds, seconds, std::move(callback), arg, false};
  if (shutdown_) throw Error("AddEvent after shutdown call");
  queued_.store(true);
  if (running_) {
    pending_timed_.push_back(std::move(event));
    return id;
  }
  if (timed_.empty() || event.due <= timed_.front().due) {
    timed_.push_front(std::move(event));
  } else {
    InsertByDue(timed_, std::move(event));
  }
  guard.unlock();
  Wake();
  return id;
}

int EventsImp::AddEvent(std::shared_ptr<Callback1> callback, void* arg) {
  Locker guard(lock_);
  const int id = next_id_++;
  if (!callback) throw Error("AddEvent with no callback");
  event_type1 event{id, std::move(callback), arg, false};
  queued_.store(true);
  (running_ ? pending_cycle_ : cycle_).push_back(std::move(event));
  return id;
}

void EventsImp::RemoveEvent(int id) {
  Locker guard(lock_);
  if (running_) {
    for (auto& e : timed_)
      if (e.id == id) e.removed = true;
    for (auto& e : cycle_)
      if (e.id == id) e.removed = true;
  } else {
    timed_.remove_if([id](const event_type& e) { return e.id == id; });
    cycle_.remove_if([id](const event_type1& e) { return e.id == id; });
  }
  pending_timed_.remove_if([id](const event_type& e) { return e.id == id; });
  pending_cycle_.remove_if([id](const event_type1& e) { return e.id == id; });
}

void EventsImp::Run(bool before) {
  // An event queued by another thread just after this look is found by the
  // next cycle, as it would be had it come just after the lock's release.
  if (!queued_.load()) return;
  Locker guard(lock_);
  // The callbacks run without the lock (they send, register with the loop,
  // take their owners' locks), so the lists are walked by one Run at a time:
  // meanwhile AddEvent queues into the pending lists, RemoveEvent only marks,
  // and nothing else erases or reorders an entry. A callback that throws
  // leaves its entry as it was.
  if (running_) return;
  // A loop without events asks twice per cycle: nothing to walk, nothing to
  // sort.
  if (cycle_.empty() && timed_.empty() && pending_cycle_.empty() && pending_timed_.empty()) {
    queued_.store(false);
    return;
  }
  running_ = true;
  std::exception_ptr failure = run_cycle_locked(before);
  if (!failure && !timed_.empty())
    failure = shutdown_ ? shut_down_timed_locked() : run_timed_locked(LoopClock::Now());
  finish_run_locked();
  if (failure) std::rethrow_exception(failure);
}

std::exception_ptr EventsImp::run_cycle_locked(bool before) {
  for (auto it = cycle_.begin(); it != cycle_.end();) {
    if (it->removed) {
      it = cycle_.erase(it);
      continue;
    }
    Callback1* callback = it->callback.get();
    const int id = it->id;
    void* arg = it->arg;
    bool keep = true;
    if (std::exception_ptr failure = unlocked([&] {
          keep = before ? callback->BeforePoll(id, arg) : callback->AfterPoll(id, arg);
        }))
      return failure;
    it = keep ? std::next(it) : cycle_.erase(it);
  }
  return nullptr;
}

std::exception_ptr EventsImp::shut_down_timed_locked() {
  // Each entry leaves the list before its call, so a callback that throws
  // does not make the next Run shut anything down twice.
  while (!timed_.empty()) {
    event_type e = std::move(timed_.front());
    timed_.pop_front();
    if (e.removed) continue;
    if (std::exception_ptr failure = unlocked([&] { e.callback->Shutdown(e.id, e.arg); }))
      return failure;
  }
  return nullptr;
}

std::exception_ptr EventsImp::run_timed_locked(long now) {
  const event_type& first = timed_.front();
  // Nothing is due unless the first entry's time has come, or the clock went
  // back past the moment it was scheduled.
  if (now < first.due && now >= first.due - first.period) return nullptr;

  for (auto it = timed_.begin(); it != timed_.end();) {
    const bool due = it->due <= now || now < it->due - it->period;
    if (it->removed) {
      it = timed_.erase(it);
      continue;
    }
    if (!due) {
      ++it;
      continue;
    }
    Callback* callback = it->callback.get();
    const int id = it->id;
    void* arg = it->arg;
    bool keep = false;
    if (std::exception_ptr failure = unlocked([&] { keep = callback->Fire(id, arg); }))
      return failure;
    // A callback that removed its own event has it gone at once.
    if (keep && !it->removed) {
      it->due = now + it->period;
      ++it;
    } else {
      it = timed_.erase(it);
    }
  }
  return nullptr;
}

void EventsImp::finish_run_locked() {
  timed_.sort([](const event_type& a, const event_type& b) { return a.due < b.due; });
  running_ = false;
  while (!pending_timed_.empty()) {
    event_type e = std::move(pending_timed_.front());
    pending_timed_.pop_front();
    if (!e.removed) InsertByDue(timed_, std::move(e));
  }
  cycle_.splice(cycle_.end(), pending_cycle_);
}

long EventsImp::Timeout() {
  if (!queued_.load()) return -1;
  Locker guard(lock_);
  if (timed_.empty()) return -1;
  const long left = timed_.front().due - LoopClock::Now();
  return left < 0 ? 0 : left;
}

void EventsImp::Shutdown() {
  Locker guard(lock_);
  shutdown_ = true;
}

void EventsImp::Fixup() {
  Locker guard(lock_);
  const long now = LoopClock::Now();
  for (auto& e : timed_) e.due = now + e.period;
  for (auto& e : pending_timed_) e.due = now + e.period;
  // Run and Timeout look only at the first entry. A Run under way walks the
  // list and sorts it when it ends.
  const bool running = running_;
  if (!running)
    timed_.sort([](const event_type& a, const event_type& b) { return a.due < b.due; });
  guard.unlock();
  if (!running) Wake();
}

void EventsImp::SetWakeHook(std::function<void()> hook) {
  Locker guard(lock_);
  wake_ = std::move(hook);
}

void EventsImp::Wake() {
  std::function<void()> hook;
  {
    Locker guard(lock_);
    hook = wake_;
  }
  if (hook) hook();
}

}  // namespace Net
