// Tests only: calling a subscription's poll function on the test's thread
// until a condition holds, with a deadline. A poll call waits for network
// activity without a time-out of its own, so when the deadline passes a
// watchdog wakes it with an event of another protocol sent to the listening
// socket (which the handlers see as an unknown event), and the wait fails
// naming what it awaited.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "common_files/testing/bounded_wait.h"
#include "event_manager_iface/testing/fake_event_sender.h"

namespace admin_facade_testing {

// The protocol identifier of the watchdog's wake-up event.
inline constexpr unsigned long long kWakeUpProtocol = 0x7e57;

inline void PollUntil(const std::function<void()>& poll, const std::function<bool()>& done,
                      const std::string& socket_path, const std::string& what,
                      std::chrono::milliseconds limit = CommonFiles::testing::kTestWaitLimit) {
  std::mutex mutex;
  std::condition_variable changed;
  bool finished = false;
  bool timed_out = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (changed.wait_for(lock, limit, [&] { return finished; })) return;
    timed_out = true;
    lock.unlock();
    try {
      EventManagerIface::testing::FakeEventSender sender(socket_path);
      sender.SendEvent(kWakeUpProtocol, 1, 0, 0, 1, {});
      sender.Receive(std::chrono::seconds(1));
    } catch (...) {
    }
  });
  const auto stop_watchdog = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      finished = true;
    }
    changed.notify_all();
    watchdog.join();
  };
  try {
    for (;;) {
      if (done()) break;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (timed_out) break;
      }
      poll();
    }
  } catch (...) {
    stop_watchdog();
    throw;
  }
  stop_watchdog();
  if (!done())
    throw CommonFiles::testing::WaitTimedOut("polled " + std::to_string(limit.count()) +
                                             " ms for " + what);
}

}  // namespace admin_facade_testing
