/*
 * Builds the reader-writer lock from one short-held mutex and two semaphores. A caller that cannot
 * enter adds itself to a waiting count under `guard`, then sleeps on its semaphore with `guard`
 * released. Unlock passes ownership on directly, setting `active` for those it wakes, so they
 * return without checking again.
 */
#include "fabric/threading/swmr_mutex.h"

#include <climits>

#include "fabric/threading/local_mutex.h"
#include "fabric/threading/semaphore.h"

namespace fabric {
namespace threading {

class SWMRMutex::Impl {
 public:
  LocalMutex guard{0};
  int waiting_readers = 0;  // guarded by `guard`
  int waiting_writers = 0;  // guarded by `guard`
  int active = 0;           // readers holding, -1 for a writer; guarded by `guard`
  Semaphore readers{0, INT_MAX};
  Semaphore writers{0, INT_MAX};
};

SWMRMutex::SWMRMutex() : impl_(std::make_unique<Impl>()) {}
SWMRMutex::~SWMRMutex() = default;

void SWMRMutex::LockReadOnly() {
  {
    LocalMutex::ScopedLock lock(impl_->guard);
    if (impl_->active >= 0 && impl_->waiting_writers == 0) {
      ++impl_->active;
      return;
    }
    ++impl_->waiting_readers;
  }
  // Unlock counted this reader in before releasing the semaphore.
  impl_->readers.WaitInfinitely();
}

void SWMRMutex::LockExclusive() {
  {
    LocalMutex::ScopedLock lock(impl_->guard);
    if (impl_->active == 0) {
      impl_->active = -1;
      return;
    }
    ++impl_->waiting_writers;
  }
  // Waits outside `guard`, which Unlock needs. If Unlock posts before this wait begins, the
  // semaphore keeps the count and the wake-up is not lost.
  impl_->writers.WaitInfinitely();
}

void SWMRMutex::Unlock() {
  LocalMutex::ScopedLock lock(impl_->guard);
  // A positive `active` means a reader is leaving; otherwise the writer's -1 goes back to 0.
  if (impl_->active > 0)
    --impl_->active;
  else
    ++impl_->active;
  if (impl_->active != 0) return;
  if (impl_->waiting_writers > 0) {
    impl_->active = -1;
    --impl_->waiting_writers;
    impl_->writers.Release(1);
  } else if (impl_->waiting_readers > 0) {
    // Every queued reader is admitted at once: with two waiting, `active` becomes 2 and two posts
    // follow. Setting it before `guard` is released keeps a new writer from finding the lock free.
    impl_->active = impl_->waiting_readers;
    impl_->waiting_readers = 0;
    impl_->readers.Release(impl_->active);
  }
}

SWMRMutex::State SWMRMutex::StateForTest() {
  LocalMutex::ScopedLock lock(impl_->guard);
  return State{impl_->active, impl_->waiting_writers, impl_->waiting_readers};
}

}  // namespace threading
}  // namespace fabric
