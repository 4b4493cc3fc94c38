#include "libnet/request_deadline.h"

#include "libnet/detail/request_deadline_state.h"
#include "libnet/limits.h"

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
  return t_call_deadline.count() > 0 && t_call_deadline < deadline ? t_call_deadline : deadline;
}

}  // namespace Net
