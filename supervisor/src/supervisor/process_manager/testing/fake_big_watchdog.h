// Tests only: a big watchdog in the test process. It serves the WatchdogIn
// link over a socket pair on a poll loop of its own and hands the main
// supervisor's end of it out as the client the task process manager sends
// through. Every start and stop order is recorded; with an answer policy it
// answers at once, on its loop thread, by dispatching the signals the main
// supervisor would raise on the process-wide bus (as the main supervisor's
// loop does when the real big watchdog reports). A dead watchdog has closed
// its end before anything is sent, so every send fails.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "libnet/async_transport.h"
#include "libnet/local_socket.h"
#include "libnet/poll_loop.h"
#include "libnet/testing/loop_helpers.h"
#include "supervisor/src/supervisor/process_manager/task_process_manager.h"

namespace Loom {
namespace Supervisor {
namespace testing {

class FakeBigWatchdog {
 public:
  // The answer to an order, or none to leave it unanswered.
  typedef std::function<std::optional<Protocol::ErrorType::Type>(TaskProcessID)> Policy;

  explicit FakeBigWatchdog(bool dead = false) : loop_(std::make_shared<Net::Manager>()) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
      throw std::runtime_error("socketpair failed");
    auto client_transport = Net::CreateAsyncServerTransport(
        std::make_shared<Net::LocalSocket>(nullptr, -1, -1, fds[0], false), loop_);
    if (dead) {
      ::close(fds[1]);
    } else {
      server_transport_ = Net::CreateAsyncServerTransport(
          std::make_shared<Net::LocalSocket>(nullptr, -1, -1, fds[1], false), loop_);
      WatchdogIn<protocol::AsyncServer>::Start(server_transport_, std::make_shared<Handler>(this));
    }
    client_ = std::make_shared<WatchdogIn<protocol::AsyncClient>>(client_transport);
    thread_ = std::make_unique<Net::testing::LoopThread>(loop_);
  }
  FakeBigWatchdog(const FakeBigWatchdog&) = delete;
  FakeBigWatchdog& operator=(const FakeBigWatchdog&) = delete;

  // Stops the loop; call before the test's objects go.
  void StopLoop() {
    if (!thread_) return;
    loop_->Stop();
    thread_->Join();
    thread_.reset();
  }
  ~FakeBigWatchdog() { StopLoop(); }

  const WatchdogInClientP& Client() const { return client_; }

  // Answers given from now on (none: orders stay unanswered).
  void AnswerStarts(Policy policy) {
    std::lock_guard<std::mutex> lock(mutex_);
    start_policy_ = std::move(policy);
  }
  void AnswerStops(Policy policy) {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_policy_ = std::move(policy);
  }
  // The next stop order closes the link instead of being answered: the
  // sender's request fails as if the big watchdog had died.
  void CloseOnStop() { close_on_stop_ = true; }
  static Policy Always(Protocol::ErrorType::Type reason) {
    return [reason](TaskProcessID) { return std::optional<Protocol::ErrorType::Type>(reason); };
  }

  // Waits until `count` orders have come; "start <id>" and "stop <id>" in
  // order of arrival.
  std::vector<std::string> WaitForOrders(std::size_t count) {
    waiter_.Wait(
        [&] { return orders_.size() >= count; },
        std::to_string(count) + " orders at the fake big watchdog");
    std::lock_guard<std::mutex> lock(waiter_.mutex());
    return orders_;
  }
  std::vector<std::string> Orders() {
    std::lock_guard<std::mutex> lock(waiter_.mutex());
    return orders_;
  }
  std::vector<Settings::WatchdogStartTaskData> StartOrders() {
    std::lock_guard<std::mutex> lock(waiter_.mutex());
    return starts_;
  }
  // Failures that the dispatch of an answer threw, as the main supervisor's
  // watchdog handler would have met them.
  std::vector<std::string> Errors() {
    std::lock_guard<std::mutex> lock(waiter_.mutex());
    return errors_;
  }

  // Dispatches on the process-wide bus from the test's thread, as the main
  // supervisor's loop does; what the dispatch throws passes on.
  static void Report(const Loom::Signal::Signal& signal) {
    GetSignalManager()->DispatchSignal(signal);
  }

 private:
  // The server's handler; it does not own the watchdog, whose loop stops
  // before it goes.
  class Handler : public IWatchdogInAsyncHandlers {
   public:
    explicit Handler(FakeBigWatchdog* owner) : owner_(owner) {}
    void CommandStop(std::function<void()>) override {}
    // The answer is decided before the order is recorded: a test that sees
    // the order and then changes the policy does not change its answer.
    void IPCEventStartTaskProcess(const Settings::WatchdogStartTaskData& request) override {
      const auto reason = owner_->Answer(owner_->start_policy_, request.taskProcessId);
      owner_->Record("start", request.taskProcessId, &request);
      if (reason)
        owner_->Dispatch(TaskProcessStarted(request.taskProcessId, TaskProcessResult(*reason)));
    }
    void IPCEventStopTaskProcess(const Settings::TaskProcessIdData& request) override {
      const auto reason = owner_->Answer(owner_->stop_policy_, request.taskProcessId);
      owner_->Record("stop", request.taskProcessId, nullptr);
      if (owner_->close_on_stop_.exchange(false)) return owner_->server_transport_->Shutdown();
      if (reason)
        owner_->Dispatch(TaskProcessFinished(request.taskProcessId, TaskProcessResult(*reason)));
    }
    void IPCEventInitResult(const Settings::CommandError&) override {}
    void IPCEventPing() override {}
    void OnError(const protocol::Error&) override {}

   private:
    FakeBigWatchdog* owner_;
  };

  void Record(const std::string& kind, TaskProcessID id,
              const Settings::WatchdogStartTaskData* start) {
    {
      std::lock_guard<std::mutex> lock(waiter_.mutex());
      orders_.push_back(kind + " " + std::to_string(id));
      if (start) starts_.push_back(*start);
    }
    waiter_.Notify();
  }
  std::optional<Protocol::ErrorType::Type> Answer(const Policy& policy_ref, TaskProcessID id) {
    Policy policy;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      policy = policy_ref;
    }
    return policy ? policy(id) : std::nullopt;
  }
  void Dispatch(const Loom::Signal::Signal& signal) {
    try {
      GetSignalManager()->DispatchSignal(signal);
    } catch (const std::exception& e) {
      std::lock_guard<std::mutex> lock(waiter_.mutex());
      errors_.push_back(e.what());
    }
  }

  std::shared_ptr<Net::Manager> loop_;
  CommonFiles::Transport::AsyncTransportP server_transport_;
  WatchdogInClientP client_;
  std::unique_ptr<Net::testing::LoopThread> thread_;
  std::atomic<bool> close_on_stop_{false};
  std::mutex mutex_;  // guards the policies
  Policy start_policy_, stop_policy_;
  Net::testing::Waiter waiter_;  // its mutex guards what follows
  std::vector<std::string> orders_;
  std::vector<Settings::WatchdogStartTaskData> starts_;
  std::vector<std::string> errors_;
};

}  // namespace testing
}  // namespace Supervisor
}  // namespace Loom
