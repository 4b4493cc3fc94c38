// The state of a SWMRMutex, shared by its source and the tests' probe
// (fabric/threading/testing/swmr_mutex_probe.h).
#pragma once

#include <climits>

#include "fabric/threading/local_mutex.h"
#include "fabric/threading/semaphore.h"
#include "fabric/threading/swmr_mutex.h"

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

}  // namespace threading
}  // namespace fabric
