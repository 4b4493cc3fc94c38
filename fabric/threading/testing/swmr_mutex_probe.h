// Tests only (library fabric_testing, which programs never link): what a
// SWMRMutex holds and queues.
#pragma once

#include "fabric/threading/swmr_mutex.h"

namespace fabric {
namespace threading {
namespace testing {

class SWMRMutexProbe {
 public:
  // The holders (a positive count of readers, -1 for a writer, 0 when free)
  // and the waiting writers and readers.
  struct State {
    int active;
    int waiting_writers;
    int waiting_readers;
  };
  // Read under the lock's guard.
  static State StateOf(SWMRMutex& mutex);
};

}  // namespace testing
}  // namespace threading
}  // namespace fabric
