/*
 * Keeps the process-wide deadline in an atomic and each thread's overrides in thread-local
 * variables. Scoped objects form a stack: the constructor saves the current value and installs its
 * own, the destructor puts the saved one back. They must therefore be destroyed in reverse order,
 * on the thread that made them.
 */
#include "libnet/request_deadline.h"

#include "libnet/detail/request_deadline_state.h"
#include "libnet/limits.h"

#include <utility>

namespace Net {

namespace detail {
std::atomic<long long> g_request_deadline_ms{kRequestDeadlineSeconds * 1000LL};
}  // namespace detail

std::chrono::milliseconds RequestDeadline() {
  return std::chrono::milliseconds(detail::g_request_deadline_ms.load());
}

namespace {
thread_local std::chrono::milliseconds t_call_deadline{0};
}  // namespace

ScopedCallDeadline::ScopedCallDeadline(std::chrono::milliseconds deadline)
    : previous_(t_call_deadline) {
  t_call_deadline = deadline;
}

ScopedCallDeadline::~ScopedCallDeadline() { t_call_deadline = previous_; }

std::chrono::milliseconds CallDeadline() {
  const std::chrono::milliseconds deadline = RequestDeadline();
  // With 30000 ms in force, a call deadline of 5000 gives 5000, while 0 or 40000 gives 30000.
  return t_call_deadline.count() > 0 && t_call_deadline < deadline ? t_call_deadline : deadline;
}

namespace {
thread_local ScopedPatience* t_patience = nullptr;
}  // namespace

ScopedPatience::ScopedPatience(std::function<bool()> alive, const std::atomic<bool>* cancel)
    : alive_(std::move(alive)), cancel_(cancel), previous_(t_patience) {
  t_patience = this;
}

ScopedPatience::~ScopedPatience() { t_patience = previous_; }

bool PatientWait() { return t_patience != nullptr; }

bool PatienceLetsWait() {
  ScopedPatience* patience = t_patience;
  if (patience == nullptr || patience->probing_ || !patience->alive_) return false;
  if (WaitCancelled()) return false;
  // A wait made inside alive_ comes back here and gets false at once instead of probing again
  // without end.
  patience->probing_ = true;
  bool alive = false;
  try {
    alive = patience->alive_();
  } catch (...) {
    // A probe that fails says what a probe that answers false says.
  }
  patience->probing_ = false;
  return alive;
}

bool WaitCancelled() {
  const ScopedPatience* patience = t_patience;
  return patience != nullptr && patience->cancel_ != nullptr && patience->cancel_->load();
}

}  // namespace Net
