/*
 * Swaps the process-wide deadline, kept as a millisecond count, in one exchange that also yields
 * the old value; nested scopes must end in reverse order to restore it.
 */
#include "libnet/testing/request_deadline.h"

#include "libnet/detail/request_deadline_state.h"

namespace Net {
namespace testing {

ScopedRequestDeadline::ScopedRequestDeadline(std::chrono::milliseconds deadline)
    : previous_(detail::g_request_deadline_ms.exchange(deadline.count())) {}

ScopedRequestDeadline::~ScopedRequestDeadline() { detail::g_request_deadline_ms = previous_; }

void SetRequestDeadline(std::chrono::milliseconds deadline) {
  detail::g_request_deadline_ms = deadline.count();
}

}  // namespace testing
}  // namespace Net
