// Tests only: the main supervisor's side of both watchdog links, run in a
// forked main child by the tests of the watchdogs and of the entry point.
// Lines go to a log file shared by every cycle (and to memory, where the
// script waits for them); the big watchdog's events are logged as
// "TaskStarted <id> <type>[ <message>]" and "TaskFinished ...", and a
// StopSupervisor as "StopSupervisor". A background thread pings the big
// watchdog every 300 ms while pinging is on. Every other message waits for
// the big watchdog's answer, which it writes once its handler has run.
#pragma once

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "libnet/async_transport.h"
#include "libnet/local_socket.h"
#include "libnet/poll_loop.h"
#include "libnet/testing/loop_helpers.h"
#include "libnet/testing/manual_loop_clock.h"
#include "supervisor/src/supervisor/protocol/watchdog_in.h"
#include "supervisor/src/supervisor/protocol/watchdog_out.h"

namespace Loom {
namespace Supervisor {
namespace testing {

namespace S = Settings;

inline std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
inline std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

inline std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The main supervisor's side of both links, in the forked main child. Lines
// go to the log file (shared by every cycle) and to memory, where the script
// waits for them.
class MainStandin : public IWatchdogOutAsyncHandlers {
 public:
  MainStandin(std::string log_path) : log_path_(std::move(log_path)) {}

  void Open(int out_fd, int in_fd) {
    manager_ = std::make_shared<Net::Manager>();
    out_ = Net::CreateAsyncServerTransport(
        std::make_shared<Net::LocalSocket>(nullptr, -1, -1, out_fd, false), manager_);
    in_ = Net::CreateAsyncServerTransport(
        std::make_shared<Net::LocalSocket>(nullptr, -1, -1, in_fd, false), manager_);
    self_ = std::shared_ptr<MainStandin>(this, [](MainStandin*) {});
    WatchdogOut<protocol::AsyncServer>::Start(out_, self_);
    to_watchdog_ = std::make_unique<WatchdogIn<protocol::AsyncClient>>(in_);
    loop_ = std::make_unique<Net::testing::LoopThread>(manager_);
    pinger_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!exiting_) {
        // A send may complete the script's own request on this thread, and
        // that completion takes mutex_: the ping goes out under the ping
        // lock only, which SetPinging takes, so that no ping is still on its
        // way once pinging is off.
        lock.unlock();
        {
          std::lock_guard<std::mutex> ping(ping_mutex_);
          if (pinging_) to_watchdog_->Events().Ping([](const protocol::Error&) {});
        }
        lock.lock();
        changed_.wait_for(lock, std::chrono::milliseconds(300));
      }
    });
  }

  // Every line is also appended to the log file at once.
  void Log(const std::string& line) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
      std::ofstream(log_path_, std::ios::app) << line << "\n";
    }
    changed_.notify_all();
  }
  // Waits for a line that begins with `prefix`; a stand-in that waits in
  // vain logs it and exits with status 3.
  void WaitFor(const std::string& prefix) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool seen = changed_.wait_for(lock, std::chrono::seconds(20), [&] {
      for (const auto& line : lines_)
        if (line.rfind(prefix, 0) == 0) return true;
      return false;
    });
    if (!seen) {
      lock.unlock();
      Log("TIMEOUT waiting for " + prefix);
      ::_exit(3);
    }
  }

  void SetPinging(bool on) {
    std::lock_guard<std::mutex> ping(ping_mutex_);
    pinging_ = on;
  }
  void Init(Protocol::ErrorType::Type type) {
    Acknowledged("the answer to InitResult", [&](Callback done) {
      to_watchdog_->Events().InitResult(S::CommandError(type, L"init"), done);
    });
  }
  // One ping, answered.
  void Ping() {
    Acknowledged("the answer to a ping", [&](Callback done) { to_watchdog_->Events().Ping(done); });
  }
  // Returns once the big watchdog has handled everything sent before, and
  // run what fell due on its loop clock when it woke for this: a stop of
  // task 0, which nobody starts, answered (it also logs "TaskFinished 0 12
  // Task is not found").
  void Sync() { StopTask(0); }
  // The loop clock the test shares with its forked processes, or null.
  void SetClock(Net::testing::SharedLoopClock* clock) { clock_ = clock; }
  // Moves the shared loop clock, then Sync: the big watchdog has seen the
  // new time when this returns.
  void AdvanceClock(long seconds) {
    if (!clock_) {
      Log("FAILED: AdvanceClock without a shared loop clock");
      ::_exit(3);
    }
    clock_->Advance(seconds);
    Sync();
  }
  void StartTask(long long id, const std::vector<std::string>& script,
                 const std::vector<std::string>& environment, const std::string& path) {
    S::WatchdogStartTaskData data;
    data.taskProcessId = id;
    data.path = Wide(path);
    for (const auto& step : script) data.commandLine.push_back(Wide(step));
    for (const auto& entry : environment) data.environment.push_back(Wide(entry));
    Acknowledged("the answer to StartTaskProcess",
                 [&](Callback done) { to_watchdog_->Events().StartTaskProcess(data, done); });
  }
  void StopTask(long long id) {
    Acknowledged("the answer to StopTaskProcess", [&](Callback done) {
      to_watchdog_->Events().StopTaskProcess(S::TaskProcessIdData(id), done);
    });
  }
  // Ends the process with `status`; what was sent has been answered.
  [[noreturn]] void Exit(int status) { ::_exit(status); }
  // After the script: keep pinging until StopSupervisor, then exit 0.
  [[noreturn]] void ServeUntilStopped() {
    WaitFor("StopSupervisor");
    Exit(0);
  }

  void CommandStop(std::function<void()>) override {}
  // Logged before the answer: once answered, the big watchdog may end this
  // process at any moment.
  void IPCCommandStopSupervisor(StopSupervisorReply reply) override {
    Log("StopSupervisor");
    reply(S::CommandError(Protocol::ErrorType::Ok));
  }
  void IPCEventTaskFinished(const S::ResultData& result) override {
    Log(Describe("TaskFinished", result));
  }
  void IPCEventTaskStarted(const S::ResultData& result) override {
    Log(Describe("TaskStarted", result));
  }
  void OnError(const protocol::Error&) override {}

 private:
  using Callback = WatchdogInIPCEventsAsync::Callback;

  // Sends with `send` and waits for the answer, or for the link to fail (the
  // big watchdog may end this process meanwhile). One that never comes is
  // logged as a TIMEOUT and ends the process with status 3.
  void Acknowledged(const std::string& what, const std::function<void(Callback)>& send) {
    auto answered = std::make_shared<bool>(false);
    send([this, answered](const protocol::Error&) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        *answered = true;
      }
      changed_.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(20), [&] { return *answered; })) {
      lock.unlock();
      Log("TIMEOUT waiting for " + what);
      ::_exit(3);
    }
  }

  static std::string Describe(const std::string& what, const S::ResultData& result) {
    std::string line = what + " " + std::to_string(result.taskProcessId) + " " +
                       std::to_string(result.error.type);
    if (!result.error.message.empty()) line += " " + Narrow(result.error.message);
    return line;
  }

  std::string log_path_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::mutex ping_mutex_;  // taken before mutex_, never after it
  bool pinging_ = true;    // under ping_mutex_
  bool exiting_ = false;
  std::shared_ptr<Net::Manager> manager_;
  CommonFiles::Transport::AsyncTransportP out_, in_;
  std::shared_ptr<MainStandin> self_;
  std::unique_ptr<WatchdogIn<protocol::AsyncClient>> to_watchdog_;
  std::unique_ptr<Net::testing::LoopThread> loop_;
  std::thread pinger_;
  Net::testing::SharedLoopClock* clock_ = nullptr;
};

// Counts the "cycle " lines of a log file.
inline int CountCycles(const std::string& log_path) {
  int cycles = 0;
  for (const auto& line : ReadLines(log_path)) cycles += line.rfind("cycle ", 0) == 0;
  return cycles;
}

}  // namespace testing
}  // namespace Supervisor
}  // namespace Loom
