#include "admin_tools/console_plugin/task_control_handler.h"

#include <iostream>

#include <boost/format.hpp>

#include "admin_tools/console_plugin/command_args.h"
#include "admin_tools/console_plugin/setman_handler.h"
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

int StopTaskHandler::doExecute() { return ControlTask(GetName(), GetOptions(), TaskControl::Stop); }

int SuspendTaskHandler::doExecute() {
  return ControlTask(GetName(), GetOptions(), TaskControl::Suspend);
}

int ResumeTaskHandler::doExecute() {
  return ControlTask(GetName(), GetOptions(), TaskControl::Resume);
}
