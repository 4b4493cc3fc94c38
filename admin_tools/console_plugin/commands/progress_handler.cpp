/*
 * Follows a running task on a progress bar and then settles how the run ended. Progressor and the
 * progress command both check the task's class and enter the same polling function, differing in
 * how an interrupt ends it. That function first polls the business-logic service for the
 * percentage; once a reply carries an error and the percentage is not 100, it polls the statistics
 * task until the run shows as stopped or the attempts are used up.
 */
#include "admin_tools/console_plugin/commands/progress_handler.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include <boost/format.hpp>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/command_args.h"
#include "admin_tools/console_plugin/commands/setman_handler.h"
#include "admin_tools/console_plugin/event_processor.h"
#include "admin_tools/console_plugin/progress_bar.h"
#include "admin_tools/console_plugin/transp_utils.h"
#include "bl_iface/bl_commands.h"
#include "bl_iface/settings_manager_proxy.h"
#include "statistics_iface/src/statistics_protocol.h"

using BLIface::Task::TaskClass;
using Loom::Settings::TaskState;
using Loom::Settings::TaskStateReason;
using namespace std::chrono_literals;

namespace {

constexpr auto kFirstPause = 500ms;
constexpr auto kPollPause = 250ms;
// Statistics answers with the run neither stopped nor stopping before the
// display gives up.
constexpr int kStatisticsAttempts = 8;

bool Followable(TaskClass::Type task_class) {
  return task_class == TaskClass::ODS || task_class == TaskClass::Update;
}

// The context is a parameter so that APP_ERROR_CONTEXT() is expanded where the failure is found
// and not in this helper.
[[noreturn]] void Fail(const boost::format& message, const application_error::context& where) {
  throw application_error(message.str(), where);
}

// Ends the bar's line on every way out.
struct EndOfBarLine {
  ProgressBar& bar;
  ~EndOfBarLine() { bar.Finish(); }
};

// The poll shared by start-task and the progress command. `signals`: stop
// quietly once the event processor has caught a termination signal.
void FollowProgress(const CommonFiles::Transport::SyncTransportP& transport,
                    BLIface::Proxy::ITask& task, bool signals) {
  // Without the event processor, the whole display is a wait on the
  // service: Ctrl-C ends it as an interrupted command.
  std::optional<InterruptibleWaits> waits;
  if (!signals) waits.emplace();
  const auto interrupted = [&] {
    // Exactly one of the two mechanisms is active. Without signals this line throws on an
    // interrupt and the lambda otherwise yields false; with signals, waits is empty and the result
    // is true once a signal was caught.
    if (waits) waits->ThrowIfInterrupted();
    return signals && event_processor_detail::SignalReceived();
  };
  // The runtime identifier selects this run in both polling stages; the persistent one, fetched
  // later, serves only the error messages.
  const Loom::Settings::TaskID run = BLIface::Proxy::ToWire(task.GetRuntimeTaskId());
  BLIface::BLTaskCommandsSync commands(0, 0,
                                       std::make_shared<Loom::protocol::SyncClient>(transport));
  BLIface::Settings::Proto_TaskProgressDescription progress;
  ProgressBar bar(29, 43, true);
  commands.Get_Task_Progress_Info(run, progress);  // only wakes the service's progress up
  bar.InitBar("Task progress...");
  // Declared after the bar, so it is destroyed first, while the bar it refers to still exists.
  // Made after InitBar, so a wake-up request that throws does not end a line that was never begun.
  EndOfBarLine end_line{bar};
  std::this_thread::sleep_for(kFirstPause);
  for (;;) {
    if (interrupted()) return;
    commands.Get_Task_Progress_Info(run, progress);
    // An error in the reply is the normal way out of this loop, not a failure of the command. It
    // is tested before the percentage, so the number in such a reply is neither range-checked nor
    // drawn.
    if (!progress.Error.IsOk()) break;
    // A negative value would otherwise wrap into a bar stepping for ages.
    if (progress.Percent < 0 || progress.Percent > 100)
      throw application_error("Invalid progress value", APP_ERROR_CONTEXT());
    bar.Redraw(static_cast<unsigned int>(progress.Percent));
    // The interrupt check runs once a round, so a caught signal may wait out this pause before the
    // display ends.
    std::this_thread::sleep_for(kPollPause);
  }
  if (progress.Percent == 100) return;

  // The service no longer reports the run: the statistics task knows how it
  // ended.
  Loom::Task::IdType statistics_id = 0, statistics_runtime_id = 0;
  if (!get_task_id_by_class(transport, TaskClass::Statistics, statistics_id,
                            statistics_runtime_id))
    throw application_error("Couldn't access the Statistics task.", APP_ERROR_CONTEXT());
  const Vigil::Statistics::StatisticsProtocol<Loom::protocol::SyncClient> statistics(
      static_cast<unsigned long long>(statistics_id),
      static_cast<unsigned long long>(statistics_runtime_id), transport);
  const long long task_id = task.GetPersistentTaskId().Id();
  const Vigil::Statistics::RuntimeTaskId request(static_cast<unsigned long long>(run.Id));
  for (int attempts = kStatisticsAttempts;;) {
    if (interrupted()) return;
    Vigil::Statistics::AVTasksStatisticsByTaskId ended;
    statistics->GetTasksStatisticsByRuntimeTaskId(request, ended);
    const TaskState::Type state = ended.TaskState;
    if (state == TaskState::Stopped) {
      if (static_cast<TaskStateReason::Type>(ended.TaskStateReason) != TaskStateReason::Completion)
        Fail(boost::format("Task %1% was finished prematurely") % task_id, APP_ERROR_CONTEXT());
      // The last percentage drawn may have been lower, say 97, so a completed run fills the bar
      // here.
      bar.Redraw(100);
      return;
    }
    // A Stopping reply short-circuits the test and uses up no attempt. Counting from 8, the eighth
    // reply in another state brings the counter to 0 and fails, after seven pauses or 1.75 s plus
    // the requests if no Stopping reply came between.
    if (state != TaskState::Stopping && --attempts == 0)
      Fail(boost::format("Couldn't get progress for task %1%") % task_id, APP_ERROR_CONTEXT());
    std::this_thread::sleep_for(kPollPause);
  }
}

// Both callers run this before the bar exists, so a refused task leaves no half-drawn line.
void RequireFollowable(const BLIface::Proxy::ITask& task) {
  if (!Followable(task.GetTaskClass()))
    throw application_error("Progress applicable only for on-demand scan and update task types",
                            APP_ERROR_CONTEXT());
}

}  // namespace

Progressor::Progressor(CommonFiles::Transport::SyncTransportP transport, BLIface::Proxy::TaskP task)
    : transport_(std::move(transport)), task_(std::move(task)) {}

// Passes true because start-task is wrapped in an EventProcessor by the command table, and that
// processor is what catches the signal.
void Progressor::ShowProgress() {
  RequireFollowable(*task_);
  FollowProgress(transport_, *task_, true);
}

int ProgressHandler::doExecute() {
  const TaskIdArgs args(GetName(), GetOptions());
  const CommonFiles::Transport::SyncTransportP transport = get_bl_transport();
  BLIface::Proxy::SettingsManagerSync settings(BLIface::Proxy::CreateBLSyncClient(transport));
  const BLIface::Proxy::TaskP task = FindTask(settings, args);
  if (!task) return 2;
  RequireFollowable(*task);
  // Read once, before polling. A run that ends just afterwards is still handled: the first error
  // reply leads to the statistics stage.
  const TaskState::Type state = task->GetCurrentTaskState();
  if (state != TaskState::Started && state != TaskState::Resumed)
    Fail(boost::format("Task %1% isn't started") % task->GetPersistentTaskId().Id(),
         APP_ERROR_CONTEXT());
  // Passes false because the progress row is not wrapped, so the poll sets up its own
  // InterruptibleWaits.
  FollowProgress(transport, *task, false);
  return 0;
}
