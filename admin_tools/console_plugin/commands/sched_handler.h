// The schedule commands: set-schedule, get-schedule, del-schedule and
// show-schedule. They read and change the start rule of one task in the
// business-logic service and list the start events that the service
// predicts.
//
// Exit statuses: 0 done; 2 no task has the given name or identifier, or the
// service's reply reported failure (the reason printed as "Error: ..." and,
// when the service gave one, "Description: ..."); 1 every failure the front
// end reports (arguments, dates, files, validation, connection). Nothing is
// sent after a failure.
#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "admin_tools/console_plugin/command_args.h"
#include "admin_tools/console_plugin/command_handler.h"
#include "bl_iface/control_types.h"
#include "schedule/src/settings/schedule_settings.h"

// Replaces a task's rule with one read from a settings file, or with its
// current rule changed by name=value items; the rule passes the validator of
// the task's class first (update and on-access scan tasks have stricter
// ones). When the current rule cannot be read, the items are not applied and
// nothing is sent.
class SetScheduleHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "set-schedule"; }

 protected:
  int doExecute() override;

 private:
  void PrepareArgs();
  void PrepareExMon();
  std::shared_ptr<SetSettingsArgs> args_;
};

// Writes a task's rule whole (INI, or XML by file name or --file-format) or
// the named values, on standard output or into --file.
class GetScheduleHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "get-schedule"; }

 protected:
  int doExecute() override;

 private:
  void PrepareArgs();
  std::shared_ptr<GetSettingsArgs> args_;
};

// Restores a task's default rule (Manual); no validator runs.
class DelScheduleHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "del-schedule"; }

 protected:
  int doExecute() override;
};

// Lists the start events the service predicts for a query of one kind
// (time, startup, base reload), optionally within dates and for one task:
// "Events number: N", then one line per event.
class ShowScheduleHandler : public CommandHandler {
 public:
  // Read in order before anything is sent. Throws "Command --show-schedule
  // has invalid type. Valid values: Time, Startup, BaseReload", "Option
  // --from must have date value in the future", "Option --to must have date
  // value after --from option" (or "... in the future" without --from), the
  // date texts' errors (Vigil::StrToTime, with the current time taken once
  // as the reference) and TaskIdArgs's errors for --task-id.
  struct Args {
    explicit Args(const boost::program_options::variables_map& options);

    Vigil::Settings::Schedule::QueryType::Type kind;
    std::optional<time_t> from;
    std::optional<time_t> to;
    std::optional<TaskIdArgs> task;
  };

  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "show-schedule"; }

 protected:
  int doExecute() override;
};

// Prints `failure` and, when the service gave one, "Description: " and its
// description on `err`; 2, the status of a refused request.
int ReportScheduleRefusal(const std::string& failure, const Vigil::Settings::CommandError& error,
                          std::ostream& err);

// show-schedule's listing of a reply to a query of `kind`: "Events number:
// N", then per event "TaskId #T, Event: Start", the date (time queries) or
// " on Startup" / " on Base reload", and ", Start Rule: [<rule>]" (the rule
// the event names, or "Unknown" for an index outside the reply's rules).
std::string ScheduleEventLines(const Vigil::Settings::Schedule::QueryResult& result,
                               Vigil::Settings::Schedule::QueryType::Type kind);
