// Tests only: lines written by callbacks on any thread, and waiting for them
// with a deadline.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "libnet/testing/loop_helpers.h"
#include "supervisor/src/supervisor/signals/operation_result.h"

namespace Loom {
namespace Supervisor {
namespace testing {

class Results {
 public:
  void Add(const std::string& line) {
    {
      std::lock_guard<std::mutex> lock(waiter_.mutex());
      lines_.push_back(line);
    }
    waiter_.Notify();
  }
  // A result callback that writes "<name> <reason>".
  std::function<void(const TaskProcessResult&)> Callback(const std::string& name) {
    return [this, name](const TaskProcessResult& result) {
      Add(name + " " + std::to_string(static_cast<int>(result.GetReason())));
    };
  }
  // Waits until `count` lines are in; returns them all.
  std::vector<std::string> WaitFor(std::size_t count) {
    waiter_.Wait([&] { return lines_.size() >= count; },
                 std::to_string(count) + " results");
    return Lines();
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(waiter_.mutex());
    return lines_;
  }

 private:
  Net::testing::Waiter waiter_;
  std::vector<std::string> lines_;
};

}  // namespace testing
}  // namespace Supervisor
}  // namespace Loom
