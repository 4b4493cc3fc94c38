// The commands that drive a task's run: start-task, stop-task, suspend-task
// and resume-task. Each names one task (by identifier, or by name with
// use-name), reads its current state and either refuses with a line on
// standard error or sends the request to the business-logic service.
//
// Exit statuses: 0 the request was sent; 1 a refusal by state (see
// CheckTaskState) and every failure the front end reports; 2 no task has the
// given identifier or name; 3 the task already is where the command would
// take it.
#pragma once

#include <memory>
#include <optional>

#include "Loom/settings/framework_enums.h"
#include "admin_tools/console_plugin/command_handler.h"

enum class TaskControl { Start, Stop, Suspend, Resume };

// Why a command leaves a task alone: the line for standard error (without
// "Error: ") and the exit status.
struct TaskControlRefusal {
  const char* message;
  int status;
};

// The refusal of `command` for a task in `state`, or nothing when the request
// is to be sent. Running means Started or Resumed; the transitional states
// (Starting, Stopping, Suspending, Resuming) count as any other state.
std::optional<TaskControlRefusal> CheckTaskState(TaskControl command,
                                                 Loom::Settings::TaskState::Type state);

// start-task always runs inside the event processor: its listener follows the
// task's events (or only waits for it to start) while the command starts it.
// With progress (and, when wait-events prints events on standard output, only
// with file as well) the command then shows the task's progress bar.
class StartTaskHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "start-task"; }
  std::shared_ptr<EventListener> GetEventListener() override;

 protected:
  // Unless wait-events is given, every way out before the task has started
  // (and its progress display has ended) shuts the listener down, so the
  // event processor stops waiting.
  int doExecute() override;

 private:
  std::shared_ptr<EventListener> listener_;
};

class StopTaskHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "stop-task"; }

 protected:
  int doExecute() override;
};

class SuspendTaskHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "suspend-task"; }

 protected:
  int doExecute() override;
};

class ResumeTaskHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "resume-task"; }

 protected:
  int doExecute() override;
};
