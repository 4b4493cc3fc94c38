/*
 * Checks UnixSignals with a watchdog that only counts its calls; the handlers are called directly,
 * no signal is raised. In the burst test the loop runs on its own thread, so the counters are
 * guarded by a mutex and the test waits on a condition variable.
 */
#include "supervisor/src/supervisor/process/unix_signals.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "libnet/error.h"
#include "libnet/poll_loop.h"

namespace Loom {
namespace Supervisor {
namespace {

class CountingWatchdog : public IWatchdogSignalTarget {
 public:
  void ChildFinished() override { Count(children); }
  void Shutdown() override { Count(shutdowns); }

  // Waits (with a deadline) until `counter` reaches `value`.
  bool WaitFor(int& counter, int value) {
    std::unique_lock<std::mutex> guard(mutex);
    // The predicate is tested before the first wait, so a count reached earlier returns at once.
    return changed.wait_for(guard, std::chrono::seconds(30), [&] { return counter >= value; });
  }
  int Get(int& counter) {
    std::lock_guard<std::mutex> guard(mutex);
    return counter;
  }

  int children = 0;
  int shutdowns = 0;

 private:
  void Count(int& counter) {
    std::lock_guard<std::mutex> guard(mutex);
    ++counter;
    changed.notify_all();
  }
  std::mutex mutex;
  std::condition_variable changed;
};

TEST(UnixSignalsTest, ABurstOfSignalsIsOneProcess) {
  auto manager = std::make_shared<Net::Manager>();
  CountingWatchdog watchdog;
  auto signals = std::make_shared<UnixSignals>(manager, watchdog);
  signals->Initialize();
  // Five calls leave one flag set: the first pass exchanges it to false and calls ChildFinished
  // once.
  for (int i = 0; i < 5; ++i) signals->OnSigchild();  // before the loop runs

  std::thread loop([&] { manager->Start(false); });
  EXPECT_TRUE(watchdog.WaitFor(watchdog.children, 1)) << "the child notice";

  // Served after every notice of the burst: none of them is left to count.
  signals->OnShutdown();
  EXPECT_TRUE(watchdog.WaitFor(watchdog.shutdowns, 1)) << "the shutdown notice";
  // Process looks at the child flag before the shutdown flag, so a leftover notice would already
  // have made this 2.
  EXPECT_EQ(watchdog.Get(watchdog.children), 1) << "five notices, one child pass";
  signals->OnSigchild();
  EXPECT_TRUE(watchdog.WaitFor(watchdog.children, 2)) << "a later notice is not lost";
  manager->Stop();
  loop.join();
}

TEST(UnixSignalsTest, MeaninglessNoticesThrow) {
  auto manager = std::make_shared<Net::Manager>();
  CountingWatchdog watchdog;
  UnixSignals signals(manager, watchdog);
  EXPECT_THROW(signals.ReadTimeout({}), Net::Error);
  EXPECT_THROW(signals.WriteTimeout({}), Net::Error);
  EXPECT_THROW(signals.WriteReady({}), Net::Error);
  EXPECT_THROW(signals.WriteDone({}, true), Net::Error);
  try {
    // EXPECT_THROW does not hand over the exception, so the call is repeated to compare its text,
    // spelling included.
    signals.WriteDone({}, true);
  } catch (const Net::Error& e) {
    EXPECT_STREQ(e.what(), "Imposible, pipe write done");
  }
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
