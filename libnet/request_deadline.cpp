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

}  // namespace Net
