/*
 * Turns what arrives over the watchdog link into signals on the process-wide bus, writing a trace
 * line before each dispatch. Task reports are reduced to an id and a TaskProcessResult, while a
 * stop request and a link error both end in the same StopSupervisor. The bus delivers
 * synchronously, so a method that raises a signal returns only after the handlers have run, and
 * what a handler throws passes on to its caller.
 */
#include "supervisor/src/supervisor/service/watchdog_out_handlers.h"

#include "common_files/conv.h"
#include "spoor/trace.h"
#include "supervisor/src/supervisor/loggers.h"
#include "supervisor/src/supervisor/signals/supervisor_signals.h"

namespace Loom {
namespace Supervisor {

namespace {

typedef spoor::Category<logger_commands_server> Log;

std::string Narrow(const std::wstring& text) { return CommonFiles::conv::ConvertWString()(text); }

// Carries the error text along with the code, so a failure's words reach whoever handles the
// signal.
TaskProcessResult ResultOf(const Settings::ResultData& data) {
  return TaskProcessResult(data.error.type, data.error.message);
}

}  // namespace

void WatchdogOutHandlers::CommandStop(std::function<void()>) {}

void WatchdogOutHandlers::IPCCommandStopSupervisor(StopSupervisorReply) {
  SPOOR_TRACE(Log, spoor::TraceLevel::Debug) << "Stop command recieved";
  GetSignalManager()->DispatchSignal(StopSupervisor());
}

void WatchdogOutHandlers::IPCEventTaskFinished(const Settings::ResultData& result) {
  // Only picks the wording of the trace; the signal is raised for failures too.
  const bool ok = result.error.type == Protocol::ErrorType::Ok;
  SPOOR_TRACE(Log, spoor::TraceLevel::Debug)
      << "task " << result.taskProcessId
      << (ok ? " successfully finished " : " finished with error: ")
      << Narrow(result.error.message);
  GetSignalManager()->DispatchSignal(TaskProcessFinished(result.taskProcessId, ResultOf(result)));
}

void WatchdogOutHandlers::IPCEventTaskStarted(const Settings::ResultData& result) {
  const bool ok = result.error.type == Protocol::ErrorType::Ok;
  SPOOR_TRACE(Log, spoor::TraceLevel::Debug)
      << "task " << result.taskProcessId
      << (ok ? " successfully started " : " started with error: ")
      << Narrow(result.error.message);
  GetSignalManager()->DispatchSignal(TaskProcessStarted(result.taskProcessId, ResultOf(result)));
}

void WatchdogOutHandlers::OnError(const protocol::Error& error) {
  SPOOR_TRACE(Log, spoor::TraceLevel::Error) << "Watchdog error: " << error.Descr();
  GetSignalManager()->DispatchSignal(StopSupervisor());
}

}  // namespace Supervisor
}  // namespace Loom
