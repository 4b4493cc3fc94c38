/*
 * Runs a command's work under the catchers of its run's context and stores the outcome there. The
 * base class keeps no state: options, catchers and result are reached through GetCtx().
 */
#include "admin_tools/console_plugin/command_handler.h"

#include <cassert>
#include <utility>

#include "admin_tools/console_plugin/error_report.h"
#include "common_files/exc_guard.h"

void CommandHandlerBase::Execute() {
  try {
    // The result is stored only after doExecute returns, so a failure leaves whatever value the
    // context held before.
    SetResult(exc::guard<int>(ExMon(), [this] { return doExecute(); }));
  } catch (const application_error& error) {
    ShowErrorMessage(error, DebugRequested(GetOptions()));
  }
}

CatcherList& CommandHandlerBase::ExMon() { return GetCtx()->catchers; }

void CommandHandlerBase::SetResult(int value) { GetCtx()->result = value; }

const std::optional<int>& CommandHandlerBase::GetResult() const { return GetCtx()->result; }

const boost::program_options::variables_map& CommandHandlerBase::GetOptions() const {
  return GetCtx()->options;
}

CommandHandler::CommandHandler(std::shared_ptr<CommandContext> context)
    : context_(std::move(context)) {
  assert(context_ && "A command needs its run's context");
}
