// Tests only (the qtgui_backend_testing library, which no shipped program
// links): the service API's short bound (VigilManager::shortBound). A trial
// that does not test a hung service lengthens it, so that a short call of a
// sanitized client on a loaded machine is not taken for a hang; the tests of
// hangs keep the real one.
#pragma once

#include <chrono>

namespace VigilManager {
namespace testing {

// Sets the short bound; the destructor puts the previous one back.
class ScopedShortBound {
 public:
  explicit ScopedShortBound(std::chrono::milliseconds bound);
  ~ScopedShortBound();
  ScopedShortBound(const ScopedShortBound&) = delete;
  ScopedShortBound& operator=(const ScopedShortBound&) = delete;

 private:
  long long previous_;
};

// For the test builds of programs: sets it for the rest of the process. A
// bound above the request deadline waits the request deadline.
void SetShortBound(std::chrono::milliseconds bound);

}  // namespace testing
}  // namespace VigilManager
