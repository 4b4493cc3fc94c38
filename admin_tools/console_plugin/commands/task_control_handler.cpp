#include "admin_tools/console_plugin/commands/task_control_handler.h"

#include <iostream>

#include <boost/format.hpp>

#include "admin_tools/console_plugin/command_args.h"
#include "admin_tools/console_plugin/commands/progress_handler.h"
#include "admin_tools/console_plugin/commands/setman_handler.h"
#include "admin_tools/console_plugin/commands/start_task_listener.h"
#include "admin_tools/console_plugin/event_listener.h"
#include "admin_tools/console_plugin/transp_utils.h"
#include "bl_iface/settings_manager_proxy.h"
#include "bl_iface/task_manager_proxy.h"

namespace po = boost::program_options;
using BLIface::Proxy::TaskP;
using Loom::Settings::TaskState;

namespace {

bool Running(TaskState::Type state) {
  return state == TaskState::Started || state == TaskState::Resumed;
}

// Lines of the control commands end flushed: a following error report or
// progress bar must not overtake them.
void Refuse(const TaskControlRefusal& refusal) { std::cerr << refusal.message << std::endl; }

// The business-logic connection of one run, with the task it names.
struct NamedTask {
  CommonFiles::Transport::SyncTransportP transport;
  BLIface::BLSyncClientP client;
  TaskP task;  // empty when the look-up reported that no task has the name or id
};

NamedTask Find(const TaskIdArgs& args) {
  NamedTask found;
  found.transport = get_bl_transport();
  found.client = BLIface::Proxy::CreateBLSyncClient(found.transport);
  BLIface::Proxy::SettingsManagerSync settings(found.client);
  found.task = FindTask(settings, args);
  return found;
}

// The state check and, when it passes, the request: the status of a refusal,
// or nothing once the request was sent.
std::optional<int> CheckAndSend(const NamedTask& found, TaskControl command) {
  if (const auto refusal = CheckTaskState(command, found.task->GetCurrentTaskState())) {
    Refuse(*refusal);
    return refusal->status;
  }
  BLIface::Proxy::TaskManagerSync manager(found.client);
  switch (command) {
    case TaskControl::Start: manager.StartTask(found.task); break;
    case TaskControl::Stop: manager.StopTask(found.task); break;
    case TaskControl::Suspend: manager.SuspendTask(found.task); break;
    case TaskControl::Resume: manager.ResumeTask(found.task); break;
  }
  return std::nullopt;
}

// stop-task, suspend-task and resume-task.
int ControlTask(const char* name, const po::variables_map& options, TaskControl command) {
  const NamedTask found = Find(TaskIdArgs(name, options));
  if (!found.task) return 2;
  return CheckAndSend(found, command).value_or(0);
}

// start-task's options: progress is shown unless wait-events prints the
// events on standard output (no file), where the bar would garble them.
struct StartArgs {
  explicit StartArgs(const po::variables_map& options)
      : task("start-task", options),
        wait_events(options.count("wait-events") != 0),
        show_progress(options.count("progress") != 0 &&
                      (!wait_events || options.count("file") != 0)) {}
  TaskIdArgs task;
  bool wait_events;
  bool show_progress;
};

// Ends the listener's wait on every way out until the task has started.
class ShutdownGuard {
 public:
  explicit ShutdownGuard(std::shared_ptr<EventListener> listener) : listener_(std::move(listener)) {}
  ~ShutdownGuard() {
    if (!started && listener_) listener_->Shutdown();
  }
  ShutdownGuard(const ShutdownGuard&) = delete;
  ShutdownGuard& operator=(const ShutdownGuard&) = delete;

  bool started = false;

 private:
  std::shared_ptr<EventListener> listener_;
};

}  // namespace

std::optional<TaskControlRefusal> CheckTaskState(TaskControl command, TaskState::Type state) {
  using R = TaskControlRefusal;
  switch (command) {
    case TaskControl::Start:
      if (state == TaskState::Suspended)
        return R{"Couldn't start the task; the task is suspended.", 1};
      if (Running(state)) return R{"The task is already running.", 3};
      return std::nullopt;
    case TaskControl::Stop:
      if (state == TaskState::Stopped || state == TaskState::Failed)
        return R{"The task already stopped.", 3};
      return std::nullopt;
    case TaskControl::Suspend:
      if (state == TaskState::Suspended) return R{"The task was already suspended.", 3};
      if (Running(state)) return std::nullopt;
      return R{"The task is not running.", 1};
    case TaskControl::Resume:
      if (Running(state)) return R{"The task is already running.", 3};
      if (state == TaskState::Suspended) return std::nullopt;
      return R{"The task was not suspended.", 1};
  }
  return std::nullopt;
}

std::shared_ptr<EventListener> StartTaskHandler::GetEventListener() {
  listener_ = MakeStartTaskListener(*GetCtx(), GetName());
  return listener_;
}

int StartTaskHandler::doExecute() {
  const StartArgs args(GetOptions());
  // With wait-events the event processor ends the wait itself on a failure,
  // and keeps printing an already running task's events.
  ShutdownGuard guard(args.wait_events ? nullptr : listener_);
  const NamedTask found = Find(args.task);
  if (!found.task) return 2;
  if (const auto refused = CheckAndSend(found, TaskControl::Start)) return *refused;
  std::cout << boost::format("The task has been started, runtime ID: %1%.") %
                   found.task->GetRuntimeTaskId().Id()
            << std::endl;
  if (args.show_progress) Progressor(found.transport, found.task).ShowProgress();
  guard.started = true;
  return 0;
}

int StopTaskHandler::doExecute() { return ControlTask(GetName(), GetOptions(), TaskControl::Stop); }

int SuspendTaskHandler::doExecute() {
  return ControlTask(GetName(), GetOptions(), TaskControl::Suspend);
}

int ResumeTaskHandler::doExecute() {
  return ControlTask(GetName(), GetOptions(), TaskControl::Resume);
}
