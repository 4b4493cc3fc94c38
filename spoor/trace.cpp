#include "spoor/trace.h"

#include <pthread.h>
#include <unistd.h>

namespace spoor {
namespace detail {

std::optional<TraceStream> OpenStream(std::shared_ptr<ITraceSink> (*get_sink)(),
                                      const char* category, TraceLevel::Enum level) noexcept {
  try {
    std::shared_ptr<ITraceSink> sink = get_sink();
    if (!sink || sink->GetTraceLevel() > level) return std::nullopt;
    return std::optional<TraceStream>(std::in_place, category ? category : "", std::move(sink),
                                      level, static_cast<unsigned long>(::getpid()),
                                      static_cast<unsigned long>(::pthread_self()));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace detail
}  // namespace spoor
