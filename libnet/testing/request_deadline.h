// Tests only (the libnet_testing library, which no program links): a
// shorter request deadline, so that a test of a service that does not answer
// waits a fraction of a second instead of 30.
#pragma once

#include <chrono>

namespace Net {
namespace testing {

// Sets the process's request deadline; the destructor puts the previous one
// back.
class ScopedRequestDeadline {
 public:
  explicit ScopedRequestDeadline(std::chrono::milliseconds deadline);
  ~ScopedRequestDeadline();
  ScopedRequestDeadline(const ScopedRequestDeadline&) = delete;
  ScopedRequestDeadline& operator=(const ScopedRequestDeadline&) = delete;

 private:
  long long previous_;
};

// For the test builds of programs (a deadline taken from their environment):
// sets it for the rest of the process.
void SetRequestDeadline(std::chrono::milliseconds deadline);

}  // namespace testing
}  // namespace Net
