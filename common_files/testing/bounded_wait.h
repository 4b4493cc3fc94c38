// Tests only: waiting for another thread with a deadline. A lost wake-up or
// an answer that never comes then fails the test that waited, naming what it
// waited for, instead of hanging until ctest kills the whole program.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace CommonFiles {
namespace testing {

// Far above what any wait of a passing test takes, even under sanitizers on
// a loaded machine.
inline constexpr std::chrono::milliseconds kTestWaitLimit{30000};

// Thrown when a wait runs out; GoogleTest reports it as the test's failure.
class WaitTimedOut : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Waits on `changed` (with `lock` held) until pred() is true. Throws
// WaitTimedOut "waited <n> ms for <what>" when `limit` passes first.
template <class Pred>
void WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Pred pred,
               const std::string& what, std::chrono::milliseconds limit = kTestWaitLimit) {
  if (!changed.wait_for(lock, limit, pred))
    throw WaitTimedOut("waited " + std::to_string(limit.count()) + " ms for " + what);
}

// Polls pred() every `period` until it is true, for what no condition
// variable announces (another process, a file). Throws WaitTimedOut as above.
template <class Pred>
void PollUntil(Pred pred, const std::string& what, std::chrono::milliseconds limit = kTestWaitLimit,
               std::chrono::milliseconds period = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline)
      throw WaitTimedOut("waited " + std::to_string(limit.count()) + " ms for " + what);
    std::this_thread::sleep_for(period);
  }
}

}  // namespace testing
}  // namespace CommonFiles
