#include "spoor/trace.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace spoor {
namespace detail {

namespace {

// getpid is a system call on every line otherwise; the cache is cleared in
// the child of every fork, since the supervisor's processes fork one another.
std::atomic<pid_t> g_process_id{0};
std::once_flag g_at_fork_once;

void ForgetProcessId() { g_process_id.store(0, std::memory_order_relaxed); }

}  // namespace

unsigned long CurrentProcessId() {
  pid_t id = g_process_id.load(std::memory_order_relaxed);
  if (id == 0) {
    std::call_once(g_at_fork_once, [] { ::pthread_atfork(nullptr, nullptr, &ForgetProcessId); });
    id = ::getpid();
    g_process_id.store(id, std::memory_order_relaxed);
  }
  return static_cast<unsigned long>(id);
}

std::optional<TraceStream> OpenStream(std::shared_ptr<ITraceSink> (*get_sink)(),
                                      const char* category, TraceLevel::Enum level) noexcept {
  try {
    std::shared_ptr<ITraceSink> sink = get_sink();
    if (!sink || sink->GetTraceLevel() > level) return std::nullopt;
    return std::optional<TraceStream>(std::in_place, category ? category : "", std::move(sink),
                                      level, CurrentProcessId(),
                                      static_cast<unsigned long>(::pthread_self()));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace detail
}  // namespace spoor
