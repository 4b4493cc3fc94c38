/*
 * Copies a mutex's holder and waiter counts out of its private state.
 */
#include "fabric/threading/testing/swmr_mutex_probe.h"

#include "fabric/threading/detail/swmr_mutex_impl.h"

namespace fabric {
namespace threading {
namespace testing {

SWMRMutexProbe::State SWMRMutexProbe::StateOf(SWMRMutex& mutex) {
  SWMRMutex::Impl& impl = *mutex.impl_;
  // Held across all three reads, so the counts describe one moment.
  LocalMutex::ScopedLock lock(impl.guard);
  return State{impl.active, impl.waiting_writers, impl.waiting_readers};
}

}  // namespace testing
}  // namespace threading
}  // namespace fabric
