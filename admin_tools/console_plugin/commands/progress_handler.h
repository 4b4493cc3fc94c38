// A running on-demand scan or update task's progress as a bar on the
// terminal: the business-logic service is asked for the run's percentage
// every 250 ms; once it stops answering with progress, the statistics task
// tells how the run ended.
//
// The bar starts at column 29, is 43 characters wide, may move back, and is
// titled "Task progress..."; once drawn, every way out (errors included)
// ends its line.
#pragma once

#include <memory>

#include "admin_tools/console_plugin/command_handler.h"
#include "bl_iface/task_manager_proxy.h"
#include "common_files/transport/sync_transport.h"

// start-task's display of the task it has just started. A termination signal
// caught by the event processor ends it quietly, the bar left where it was.
class Progressor {
 public:
  // Neither may be empty.
  Progressor(CommonFiles::Transport::SyncTransportP transport, BLIface::Proxy::TaskP task);

  // Returns once the run has finished (the bar at 100), the service's last
  // percentage was 100, or a signal came. Throws application_error:
  // "Progress applicable only for on-demand scan and update task types"
  // before anything is drawn; "Invalid progress value" for a percentage
  // below 0 or above 100; "Couldn't access the Statistics task."; "Task %1%
  // was finished prematurely" (the run stopped for another reason than its
  // completion); "Couldn't get progress for task %1%" (eight statistics
  // answers with the run neither stopped nor stopping); %1% is the task's
  // persistent identifier. Transport and protocol failures pass.
  void ShowProgress();

 private:
  CommonFiles::Transport::SyncTransportP transport_;
  BLIface::Proxy::TaskP task_;
};

// The "progress" command: follows a task that is already running. Exit
// status 0 once the display has ended, 2 when no task has the given
// identifier or name. Besides the display's errors: "Task %1% isn't started"
// when the task is neither Started nor Resumed. No signal handling of its
// own: an interrupt ends the process.
class ProgressHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "progress"; }

 protected:
  int doExecute() override;
};
