// The request deadline's state, shared with the test-support library that
// shortens it (libnet/testing/request_deadline.h). Nothing else touches it.
#pragma once

#include <atomic>

namespace Net {
namespace detail {

// Milliseconds.
extern std::atomic<long long> g_request_deadline_ms;

}  // namespace detail
}  // namespace Net
