/*
 * Measures how long a scope lives: the constructor stores a reading of the replaceable clock, and
 * the destructor takes a second reading and logs the difference with the name.
 */
#include "admin_tools/admin_facade/debug_timing.h"

#include <sys/time.h>

#include <atomic>
#include <utility>

#include "admin_tools/admin_facade/admin_trace.h"
#include "admin_tools/admin_facade/detail/debug_clock.h"
#include "common_files/conv.h"

namespace Vigil {

namespace detail {
std::atomic<DebugClock> g_debug_clock{&DebugTiming::getTime};
}  // namespace detail

using detail::g_debug_clock;

double DebugTiming::getTime() {
  timeval now{};
  ::gettimeofday(&now, nullptr);
  // Microseconds become a fraction of a second: 1000 s and 12300 us give 1000.0123.
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) * 1e-6;
}

DebugTiming::DebugTiming(std::string name)
    : name_(std::move(name)), start_(g_debug_clock.load()()) {}

DebugTiming::DebugTiming(const std::wstring& name)
    : DebugTiming(CommonFiles::conv::ConvertWString()(name)) {}

DebugTiming::~DebugTiming() {
  ADMIN_TRACE_DEBUG << "Timing: " << name_ << " " << (g_debug_clock.load()() - start_) << " sec";
}

}  // namespace Vigil
