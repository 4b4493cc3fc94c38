#include "spoor/category.h"

#include <string>
#include <utility>

#include "spoor/trace_manager.h"

namespace spoor {
namespace detail {

std::shared_ptr<ITraceSink> CategorySinkHolder::Get(const char* name) {
  TraceManager& manager = TraceManager::GetInstance();
  const unsigned long current = manager.Generation();
  {
    CommonFiles::MutexLock lock(mutex_);
    if (sink_ && generation_ == current) return sink_;
  }
  // Fetched without our lock: the configurator runs under the manager's lock
  // only, and a sink that traces while it is made finds this holder free.
  unsigned long generation = 0;
  std::shared_ptr<ITraceSink> fresh = manager.GetSubsystemTraceSink(name, &generation);
  std::shared_ptr<ITraceSink> old;  // released after the lock: a sink's destructor may trace
  CommonFiles::MutexLock lock(mutex_);
  // Of two threads refetching across an Init, the later configuration wins.
  if (generation >= generation_) {
    old = std::exchange(sink_, fresh);
    generation_ = generation;
  }
  return fresh;
}

}  // namespace detail
}  // namespace spoor
