/*
 * Picks and builds the one handler that a command line asks for. A constant table pairs each
 * component and option with a function that makes the handler, and GetCommand walks it from the
 * top until a row matches both the selector and a present option, so the order of rows is part of
 * the behaviour. The matching row also says whether the command changes something, which is passed
 * on before the handler is made, and whether the handler is handed out inside an EventProcessor.
 * CommandTable exposes the same rows to callers that need to go through them.
 */
#include "admin_tools/console_plugin/commands/command_factory.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/commands/app_handler.h"
#include "admin_tools/console_plugin/commands/progress_handler.h"
#include "admin_tools/console_plugin/commands/quarantine_handler.h"
#include "admin_tools/console_plugin/commands/scan_handler.h"
#include "admin_tools/console_plugin/commands/sched_handler.h"
#include "admin_tools/console_plugin/commands/setman_handler.h"
#include "admin_tools/console_plugin/commands/stat_handler.h"
#include "admin_tools/console_plugin/commands/task_control_handler.h"
#include "admin_tools/console_plugin/event_processor.h"
#include "admin_tools/console_plugin/eventlog/event_log_commands.h"
#include "admin_tools/console_plugin/events/wait_events.h"
#include "admin_tools/console_plugin/transp_utils.h"

namespace {

using S = ArgParser::Selector;

// Each instantiation is an ordinary function with the signature of CommandRow::create, so its
// address can stand in the constexpr table. A handler class fits if it can be constructed from a
// shared context pointer and converts to CommandHandlerPtr. The event log rows and wait-events
// name functions of their own with the same signature instead.
template <class Handler>
CommandHandlerPtr Create(std::shared_ptr<CommandContext> context) {
  // The parameter is this function's own copy of the pointer, so moving from it leaves the
  // caller's pointer as it was.
  return std::make_shared<Handler>(std::move(context));
}

// Within a component the first present option decides, so a command that
// takes another command's option as its own argument (start-task with
// progress, export and mass-remove with query) comes before it.
constexpr CommandRow kCommands[] = {
    {S::TaskAndSettings, "scan-file", "ScanFileHandler", false, Create<ScanFileHandler>, kChanges},
    {S::TaskAndSettings, "create-task", "CreateTaskHandler", false, Create<CreateTaskHandler>, kChanges},
    {S::TaskAndSettings, "delete-task", "DeleteTaskHandler", false, Create<DeleteTaskHandler>, kChanges},
    {S::TaskAndSettings, "set-settings", "SetSettingsHandler", false, Create<SetSettingsHandler>, kChanges},
    {S::TaskAndSettings, "get-settings", "GetSettingsHandler", false, Create<GetSettingsHandler>},
    {S::TaskAndSettings, "set-app-settings", "SetProductSettingsHandler", false, Create<SetProductSettingsHandler>, kChanges},
    {S::TaskAndSettings, "get-app-settings", "GetProductSettingsHandler", false, Create<GetProductSettingsHandler>},
    {S::TaskAndSettings, "import-settings", "ImportProductHandler", false, Create<ImportProductHandler>, kChanges},
    {S::TaskAndSettings, "export-settings", "ExportProductHandler", false, Create<ExportProductHandler>},
    {S::TaskAndSettings, "start-task", "StartTaskHandler", true, Create<StartTaskHandler>, kChanges},
    {S::TaskAndSettings, "stop-task", "StopTaskHandler", false, Create<StopTaskHandler>, kChanges},
    {S::TaskAndSettings, "suspend-task", "SuspendTaskHandler", false, Create<SuspendTaskHandler>, kChanges},
    {S::TaskAndSettings, "resume-task", "ResumeTaskHandler", false, Create<ResumeTaskHandler>, kChanges},
    {S::TaskAndSettings, "get-task-list", "GetTaskListHandler", false, Create<GetTaskListHandler>},
    {S::TaskAndSettings, "get-task-state", "GetTaskStateHandler", false, Create<GetTaskStateHandler>},
    {S::TaskAndSettings, "rollback-av-bases", "RollbackAVBasesHandler", false, Create<RollbackAVBasesHandler>, kChanges},
    {S::TaskAndSettings, "progress", "ProgressHandler", false, Create<ProgressHandler>},
    {S::TaskAndSettings, "set-schedule", "SetScheduleHandler", false, Create<SetScheduleHandler>, kChanges},
    {S::TaskAndSettings, "get-schedule", "GetScheduleHandler", false, Create<GetScheduleHandler>},
    {S::TaskAndSettings, "del-schedule", "DelScheduleHandler", false, Create<DelScheduleHandler>, kChanges},
    {S::TaskAndSettings, "show-schedule", "ShowScheduleHandler", false, Create<ShowScheduleHandler>},
    {S::QuarantineBackup, "add-object", "AddCommandHandler", false, Create<AddCommandHandler>, kChanges},
    {S::QuarantineBackup, "get-one", "GetOneCommandHandler", false, Create<GetOneCommandHandler>},
    {S::QuarantineBackup, "remove", "RemoveCommandHandler", false, Create<RemoveCommandHandler>, kChanges},
    {S::QuarantineBackup, "get-stat", "GetStatCommandHandler", false, Create<GetStatCommandHandler>},
    {S::QuarantineBackup, "restore", "RestoreCommandHandler", false, Create<RestoreCommandHandler>, kChanges},
    {S::QuarantineBackup, "export", "ExportCommandHandler", false, Create<ExportCommandHandler>},
    {S::QuarantineBackup, "import", "ImportCommandHandler", false, Create<ImportCommandHandler>, kChanges},
    {S::QuarantineBackup, "mass-remove", "MassRemoveCommandHandler", false, Create<MassRemoveCommandHandler>, kChanges},
    {S::QuarantineBackup, "query", "QueryCommandHandler", false, Create<QueryCommandHandler>},
    {S::Statistics, "app-info", "GetProductInfoCommandHandler", false, Create<GetProductInfoCommandHandler>},
    {S::Statistics, "get-stat", "GetStatisticsCommandHandler", false, Create<GetStatisticsCommandHandler>},
    {S::Statistics, "top-viruses", "GetTopVirusesCommandHandler", false, Create<GetTopVirusesCommandHandler>},
    {S::Statistics, "clean-stat", "GetCleanStatCommandHandler", false, Create<GetCleanStatCommandHandler>, kChanges},
    {S::EventLog, "period", "ELPeriodHandler", false, CreateELPeriodHandler},
    {S::EventLog, "count", "ELCountHandler", false, CreateELCountHandler},
    {S::EventLog, "query", "ELQueryHandler", false, CreateELQueryHandler},
    {S::EventLog, "remove", "ELRemoveHandler", false, CreateELRemoveHandler, kChanges},
    {S::EventLog, "rotate", "ELRotateHandler", false, CreateELRotateHandler, kChanges},
    {S::General, "register-app", "RegisterProductCommandHandler", false, Create<RegisterProductCommandHandler>, kChanges},
    {S::General, "unregister-app", "UnregisterProductCommandHandler", false, Create<UnregisterProductCommandHandler>, kChanges},
    {S::General, "stop-app", "StopProductCommandHandler", false, Create<StopProductCommandHandler>, kChanges},
    {S::General, "restart-app", "RestartProductCommandHandler", false, Create<RestartProductCommandHandler>, kChanges},
    {S::General, "start-app", "StartProductCommandHandler", false, Create<StartProductCommandHandler>, kChanges},
    {S::General, "wait-events", "SubscribeAndWaitEventsHandler", true,
     &CreateSubscribeAndWaitEventsHandler},
};

}  // namespace

// The span refers to an array with static storage, so it stays valid after the call and nobody has
// to free it. Its size follows the table by itself.
std::span<const CommandRow> CommandTable() { return kCommands; }

// Both parts of a row must match because query, remove and get-stat each occur under two
// components. With TaskAndSettings and the options progress and start-task, the start-task row is
// reached first and wins; progress is then left for that handler to read as an argument.
CommandHandlerPtr GetCommand(ArgParser::Selector selector,
                             const boost::program_options::variables_map& options) {
  // No row carries NoModule, so without this check the walk would find nothing and end in the less
  // exact "Unknown command." below.
  if (selector == S::NoModule)
    throw std::logic_error("Specified component prefix is not a correct component prefix.");
  // One context serves the whole walk, since the first match returns and at most one row ever
  // receives it. When nothing matches, it is released as the exception leaves the function.
  auto context = std::make_shared<CommandContext>(options);
  for (const CommandRow& row : kCommands) {
    // Only presence counts here, not the value. The map also holds options filled in from a
    // declared default, so a command option that is given a default value in the parser would
    // match on every run of its component.
    if (row.selector != selector || options.count(row.option) == 0) continue;
    // Called for read-only commands as well, with the false that a row without kChanges gets by
    // default. It comes before create, so the setting is in place by the time the handler's
    // constructor runs.
    interrupted_command_changes(row.changes);
    CommandHandlerPtr handler = row.create(context);
    // The caller then holds the processor and reaches the handler only through it. GetName must
    // still answer with the command's own option, as the factory test expects for wrapped rows
    // too.
    if (row.wrapped) return std::make_shared<EventProcessor>(std::move(handler));
    return handler;
  }
  // Reached when no option of the component is present, for example Statistics with only
  // get-task-list, or an empty map.
  throw std::logic_error("Unknown command.");
}
