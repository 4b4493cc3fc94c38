// Tests only: a task process manager that answers when the test says so.
// Requests are recorded in order ("start <id>", "stop <id>") with their
// callbacks; Answer completes one, moving the task process through the
// states as the real manager does. With an automatic reason set for a kind,
// requests of that kind are answered within the call.
#pragma once

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common_files/exception.h"
#include "supervisor/src/supervisor/process_manager/task_process.h"

namespace Loom {
namespace Supervisor {
namespace testing {

class FakeTaskProcessManager : public ITaskProcessManager {
 public:
  struct Request {
    bool start;
    TaskProcessP process;
    ResultCallback callback;
    bool answered;
  };

  void StartTaskProcess(TaskProcessP p, ResultCallback callback) override {
    if (refuse_starts) throw CommonFiles::Exception("StartTaskProcess() : refused by the test");
    p->SetState(Loom::Settings::TaskProcessState::Starting);
    Record(true, p, std::move(callback), auto_start);
  }
  void StopTaskProcess(TaskProcessP p, ResultCallback callback) override {
    if (before_stop) before_stop(p);
    if (refuse_stop_of == p)
      throw CommonFiles::Exception("StopTaskProcess() : task process is not started");
    p->SetState(Loom::Settings::TaskProcessState::Stopping);
    Record(false, p, std::move(callback), auto_stop);
  }
  std::vector<TaskProcessP> GetTaskProcessList() override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<TaskProcessP> started;
    for (const auto& r : requests_)
      if (r.process->GetState() == Loom::Settings::TaskProcessState::Started &&
          std::find(started.begin(), started.end(), r.process) == started.end())
        started.push_back(r.process);
    return started;
  }
  TaskProcessP GetTaskProcessById(TaskProcessID id) override {
    for (const auto& p : GetTaskProcessList())
      if (p->GetTaskProcessId() == id) return p;
    throw CommonFiles::Exception("Cannot find task_process");
  }

  // Completes request `index` (in order of arrival) with `reason`.
  void Answer(std::size_t index, Protocol::ErrorType::Type reason) {
    Request request;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Request& r = requests_.at(index);
      if (r.answered) throw std::logic_error("answered twice");
      r.answered = true;
      request = r;
      r.callback = nullptr;  // callbacks hold their requesters

    }
    Complete(request, reason);
  }
  // Drops every request unanswered (their callbacks hold their requesters).
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
  }
  // "start <id>" or "stop <id>" per request.
  std::vector<std::string> Log() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> lines;
    for (const auto& r : requests_)
      lines.push_back((r.start ? "start " : "stop ") + std::to_string(r.process->GetTaskProcessId()));
    return lines;
  }
  Request At(std::size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.at(index);
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
  }

  std::optional<Protocol::ErrorType::Type> auto_start, auto_stop;
  bool refuse_starts = false;
  TaskProcessP refuse_stop_of;
  // Runs first in every stop request.
  std::function<void(const TaskProcessP&)> before_stop;

 private:
  void Record(bool start, const TaskProcessP& p, ResultCallback callback,
              std::optional<Protocol::ErrorType::Type> automatic) {
    Request request{start, p, std::move(callback), automatic.has_value()};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
      if (automatic) requests_.back().callback = nullptr;
    }
    if (automatic) Complete(request, *automatic);
  }
  static void Complete(const Request& r, Protocol::ErrorType::Type reason) {
    const TaskProcessResult result(reason);
    using Loom::Settings::TaskProcessState;
    r.process->SetState(r.start && !result.Failed() ? TaskProcessState::Started
                                                    : TaskProcessState::Stopped);
    if (r.callback) r.callback(result);
  }

  std::mutex mutex_;
  std::vector<Request> requests_;
};

}  // namespace testing
}  // namespace Supervisor
}  // namespace Loom
