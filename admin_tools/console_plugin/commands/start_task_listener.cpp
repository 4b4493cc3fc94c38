/*
 * Turns the command's options into a listener for one task and decides which events end the wait
 * and with what result. MakeStartTaskListener settles the task id first, then builds one of two
 * listeners. Each listener creates a handler, hands it three functions that lead back to itself,
 * and puts the id in its filter. Later events travel the other way: the handler checks the state
 * or error reason and calls those functions.
 */
#include "admin_tools/console_plugin/commands/start_task_listener.h"

#include <cassert>
#include <iostream>
#include <limits>

#include <boost/format.hpp>

#include "admin_tools/console_plugin/transp_utils.h"
#include "bl_iface/bl_commands.h"
#include "libnet/poll_loop.h"
#include "libnet/timer_events.h"

using Loom::SerializeUtil::DataFormat;
using Loom::Settings::TaskState;

namespace {

bool IsInterceptorMissing(const Vigil::Events::OASTaskErrorEventData& error) {
  return error.Error == Vigil::Events::OASTaskErrorReason::InterceptorNotFound;
}

application_error KernelModuleNotLoaded() {
  return application_error(kKernelModuleNotLoaded, APP_ERROR_CONTEXT());
}

}  // namespace

StartTaskListenerArgs::StartTaskListenerArgs(const char* command,
                                             const boost::program_options::variables_map& options)
    : wait_events(options.count("wait-events") > 0), task(command, options) {
  // Leaves file_name empty and format at its default, Ini.
  if (!wait_events) return;
  // A file takes precedence: with both "file" and "progress" given, the events leave standard
  // output free, so the warning branch is not reached.
  if (options.count("file")) {
    file_name = options["file"].as<std::string>();
    if (file_name.empty()) throw application_error("Filename is empty", APP_ERROR_CONTEXT());
    format = DataFormat::Xml;
  } else if (options.count("progress")) {
    std::cerr << boost::format(
                     "Warning: --%1% is suppressed by --%2% option (if you really need them both "
                     "try to use option --%3%)") %
                     "progress" % "wait-events" % "file"
              << std::endl;
  }
}

std::shared_ptr<EventListener> MakeStartTaskListener(const CommandContext& ctx,
                                                     const std::string& command_name) {
  // Parsed before any connection is made, so bad options throw without contacting the business
  // logic.
  const StartTaskListenerArgs args(command_name.c_str(), ctx.options);
  Loom::protocol::id_t task_id = static_cast<Loom::protocol::id_t>(args.task.Id());
  if (args.task.UseTaskName()) {
    BLIface::Proxy::SettingsManagerSync settings(
        BLIface::Proxy::CreateBLSyncClient(get_bl_transport()));
    const BLIface::Proxy::TaskP task = get_task_by_name(settings, args.task.Name());
    if (!task)
      throw application_error(
          (boost::format("the task name %1% is incorrect.") % args.task.Name()).str(),
          APP_ERROR_CONTEXT());
    // Replaces the id taken from the options; from here on both ways of selecting a task look the
    // same.
    task_id = static_cast<Loom::protocol::id_t>(task->GetPersistentTaskId().Id());
  }
  if (args.wait_events)
    return std::make_shared<StartTaskTotalListener>(task_id, args.file_name, args.format);
  return std::make_shared<StartTaskErrorListener>(task_id);
}

CallbackStartTaskEventHandler::CallbackStartTaskEventHandler(
    ShutdownFn shutdown, SetResultFn set_result, FailFn fail, Loom::protocol::id_t task_id,
    const std::string& file_name, DataFormat::Type format, std::ostream& standard_output,
    std::ostream& standard_error)
    : output_(file_name, format, standard_output, standard_error),
      task_id_(task_id),
      shutdown_(std::move(shutdown)),
      set_result_(std::move(set_result)),
      fail_(std::move(fail)) {
  // Checks the members, because the parameters have been moved from by now. With NDEBUG the check
  // vanishes, and an empty function would throw std::bad_function_call when first called.
  assert(shutdown_ && set_result_ && fail_);
}

void CallbackStartTaskEventHandler::OnTaskState(
    const Loom::Events::Settings::TaskStateEventData& state, Loom::protocol::id_t task_id) {
  // All bits set stands for no particular task: no state of any task ends
  // such a wait.
  if (task_id_ == std::numeric_limits<Loom::protocol::id_t>::max() || task_id != task_id_) return;
  const TaskState::Type now = state.TaskState;
  if (now != TaskState::Stopped && now != TaskState::Failed) return;
  // The result is set before the wait is ended, so it is in place when shutdown_ runs. Stopped
  // skips this line and leaves the result as it was.
  if (now == TaskState::Failed) set_result_(2);
  shutdown_();
}

void CallbackStartTaskEventHandler::OnOasError(const Vigil::Events::OASTaskErrorEventData& error) {
  // Any other reason leaves the wait running.
  if (IsInterceptorMissing(error)) fail_(KernelModuleNotLoaded());
}

void CallbackStartTaskEventHandler::OnError(const Loom::protocol::Error&) {
  set_result_(2);
  shutdown_();
}

CallbackStartTaskErrorHandler::CallbackStartTaskErrorHandler(ShutdownFn shutdown,
                                                             SetResultFn set_result, FailFn fail)
    : shutdown_(std::move(shutdown)), set_result_(std::move(set_result)), fail_(std::move(fail)) {
  assert(shutdown_ && set_result_ && fail_);
}

void CallbackStartTaskErrorHandler::OnTaskState(
    const Loom::Events::Settings::TaskStateEventData& state) {
  const TaskState::Type now = state.TaskState;
  // Started is enough here, whereas CallbackStartTaskEventHandler keeps waiting through it. A
  // state outside these three changes nothing.
  if (now == TaskState::Stopped || now == TaskState::Started || now == TaskState::Failed)
    shutdown_();
}

void CallbackStartTaskErrorHandler::OnOasError(const Vigil::Events::OASTaskErrorEventData& error) {
  if (IsInterceptorMissing(error)) fail_(KernelModuleNotLoaded());
}

StartTaskTotalListener::StartTaskTotalListener(Loom::protocol::id_t task_id,
                                               const std::string& file_name,
                                               DataFormat::Type format) {
  // The lambdas hold a plain pointer to this listener, so the handler must not call them once the
  // listener is gone, even if another reference keeps the handler alive.
  handler_ = std::make_shared<CallbackStartTaskEventHandler>(
      [this] { Shutdown(); }, [this](int result) { SetResult(result); }, FailOnLoopOf(this),
      task_id, file_name, format);
  // The filter holds signed values: an id with all 64 bits set goes in as -1.
  filter_.task_ids.push_back(static_cast<long long>(task_id));
}

// Runs only for a fully constructed listener: if opening the output throws in the constructor,
// this message is not printed.
StartTaskTotalListener::~StartTaskTotalListener() {
  std::cerr << "Waiting for events has been stopped." << std::endl;
}

StartTaskErrorListener::StartTaskErrorListener(Loom::protocol::id_t task_id) {
  handler_ = std::make_shared<CallbackStartTaskErrorHandler>(
      [this] { Shutdown(); }, [this](int result) { SetResult(result); }, FailOnLoopOf(this));
  // This filter is what ties the wait to one task, since the handler is not given the id.
  filter_.task_ids.push_back(static_cast<long long>(task_id));
}
