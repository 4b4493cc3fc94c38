/*
 * Turns four console commands into requests to the business-logic service about the schedule of a
 * task. Each command reads its arguments, opens a ScheduleConnection, resolves the task with
 * FindTask where one is given, sends its request and judges the reply by its CommandError. Setting
 * and deleting end in the same add_task_schedule call and differ only in the rule they send.
 * Refused replies go through ReportScheduleRefusal to become exit status 2, while argument errors
 * are thrown out of doExecute.
 */
#include "admin_tools/console_plugin/commands/sched_handler.h"

#include <iostream>
#include <sstream>
#include <string>
#include <type_traits>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/format.hpp>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/commands/setman_handler.h"
#include "admin_tools/console_plugin/file_serialize_utils.h"
#include "admin_tools/console_plugin/transp_utils.h"
#include "bl_iface/bl_commands.h"
#include "bl_iface/control_types.h"
#include "bl_iface/settings_manager_proxy.h"
#include "bl_iface/task_class.h"
#include "common_files/control_escape.h"
#include "include/vigil/time_conv.h"
#include "schedule/src/settings/schedule_text.h"
#include "settings/pondix/settings/validators/schedule_validators.h"

namespace po = boost::program_options;
namespace VS = Vigil::Settings;
using BLIface::Proxy::SettingsManagerSync;
using BLIface::Proxy::TaskP;
using VS::Schedule::QueryType;
using VS::Schedule::ScheduleSettings;

namespace {

// One connection to the business-logic service: the settings manager finds
// the task, the command stub over the same client carries the schedule
// requests.
struct ScheduleConnection {
  // The initialisers rely on the member order below: client is built first, and settings is then
  // built over it.
  ScheduleConnection()
      : client(BLIface::Proxy::CreateBLSyncClient(get_bl_transport())), settings(client) {}

  // The reference points into the client, so it must not outlive this connection object.
  BLIface::BLTaskCommandsSync& commands() { return client->commands; }

  // Must stay declared before settings, because members are initialised in declaration order and
  // settings takes client.
  BLIface::BLSyncClientP client;
  SettingsManagerSync settings;
};

// The identifier the schedule requests carry: the task's persistent one.
Loom::Settings::TaskID PersistentId(const BLIface::Proxy::ITask& task) {
  return Loom::Settings::TaskID(task.GetPersistentTaskId().Id());
}

// `by_name` or `by_id` (each with one %1%), filled with the task as the user
// named it.
std::string ForTask(const TaskIdArgs& task, const char* by_name, const char* by_id) {
  // Only the name needs escaping, since it is free text from the user that goes to the terminal;
  // the identifier is formatted as it is.
  if (task.UseTaskName()) return (boost::format(by_name) % CommonFiles::ControlsEscaped(task.Name())).str();
  return (boost::format(by_id) % task.Id()).str();
}

}  // namespace

// `failure` is printed unchanged, so a caller must already have escaped any name in it, as ForTask
// does. The description comes from the service and is escaped here.
int ReportScheduleRefusal(const std::string& failure, const VS::CommandError& error,
                          std::ostream& err) {
  err << failure << std::endl;
  if (!error.Description.empty())
    err << boost::format("Description: %1%") % CommonFiles::ControlsEscaped(error.Description)
        << std::endl;
  return 2;
}

namespace {

int ReportRefusal(const std::string& failure, const VS::CommandError& error) {
  return ReportScheduleRefusal(failure, error, std::cerr);
}

// Shared by get-schedule and by set-schedule with items, since both start by reading the current
// rule.
int ReportGetRefusal(const TaskIdArgs& task, const VS::CommandError& error) {
  return ReportRefusal(ForTask(task, "Error: couldn't get the schedule of the task with name %1%.",
                               "Error: couldn't get the schedule of the task with ID %1%."),
                       error);
}

// Sends the rule; 0 when the service took it, else 2 after the reason.
int add_task_schedule(BLIface::BLTaskCommandsSync& commands, const VS::TaskRules& rules,
                      const TaskIdArgs& task) {
  // The call has no result of its own; success or refusal is known only from `answer` once it
  // returns.
  VS::CommandError answer;
  commands.AddSchedule(rules, answer);
  if (answer.IsOk()) return 0;
  return ReportRefusal(ForTask(task, "Error: couldn't set a schedule for the task with name %1%.",
                               "Error: couldn't set a schedule for the task with ID %1%."),
                       answer);
}

// Runs `step` with the validator type of the task's class.
template <class Step>
int ForScheduleValidator(const BLIface::Proxy::ITask& task, Step&& step) {
  namespace V = Vigil::Validation;
  // The null pointers only carry a type for `step` to deduce and must never be dereferenced.
  // `step` is instantiated once for each branch, so its body has to compile with all three
  // validators and return something convertible to int. Classes other than Update and OAS get the
  // general validator.
  switch (task.GetTaskClass()) {
    case BLIface::Task::TaskClass::Update:
      return step(static_cast<V::UpdateScheduleValidator*>(nullptr));
    case BLIface::Task::TaskClass::OAS:
      return step(static_cast<V::OasScheduleValidator*>(nullptr));
    default:
      return step(static_cast<V::Validator<ScheduleSettings>*>(nullptr));
  }
}

}  // namespace

// ---- set-schedule ----

void SetScheduleHandler::PrepareArgs() {
  args_ = std::make_shared<SetSettingsArgs>(GetName(), GetOptions());
}

// Dereferences args_, so PrepareArgs must have run first.
void SetScheduleHandler::PrepareExMon() { AddReadingCatchers(ExMon(), args_->file); }

int SetScheduleHandler::doExecute() {
  PrepareArgs();
  PrepareExMon();
  ScheduleConnection connection;
  // A null task means the lookup failed; no schedule request has been sent at this point.
  const TaskP task = FindTask(connection.settings, args_->task);
  if (!task) return 2;
  VS::TaskRules rules;
  rules.TaskId = PersistentId(*task);
  // The step fills rules.Schedule and yields 0, or yields 2 when the service refuses to give the
  // current rule. Parsing and validation errors leave as exceptions, so they also skip the send
  // below.
  const int read = ForScheduleValidator(*task, [&](auto* validator) {
    using V = std::remove_pointer_t<decltype(validator)>;
    // With a file, the old rule is never fetched, so nothing of it carries over. Without one,
    // args_->items is dereferenced and must therefore be set.
    if (args_->file.file) {
      read_structure<ScheduleSettings, V>(*args_->file.file, rules.Schedule, args_->file.format);
      return 0;
    }
    // Items change the current rule; without it there is nothing to change.
    VS::TaskRulesAndError current;
    connection.commands().GetSchedule(rules.TaskId, current);
    // Stopping here keeps the items from being applied to the default-constructed rule in
    // `current`, which would then overwrite the task's real one.
    if (!current.Error.IsOk()) return ReportGetRefusal(args_->task, current.Error);
    rules.Schedule = current.Schedule;
    modify_structure<ScheduleSettings, V>(rules.Schedule, *args_->items);
    return 0;
  });
  // Must come before the send: on a refused read, rules.Schedule still holds a default rule.
  if (read != 0) return read;
  return add_task_schedule(connection.commands(), rules, args_->task);
}

// ---- get-schedule ----

void GetScheduleHandler::PrepareArgs() {
  args_ = std::make_shared<GetSettingsArgs>(GetName(), GetOptions());
}

int GetScheduleHandler::doExecute() {
  PrepareArgs();
  ScheduleConnection connection;
  const TaskP task = FindTask(connection.settings, args_->task);
  if (!task) return 2;
  // Opened before the request, so an output file that cannot be created ends the command before
  // the service is asked.
  OutputStream out(args_->file.file);
  VS::TaskRulesAndError answer;
  connection.commands().GetSchedule(PersistentId(*task), answer);
  // Returns without Commit, which is why a refused read leaves no output file behind.
  if (!answer.Error.IsOk()) return ReportGetRefusal(args_->task, answer.Error);
  if (args_->items)
    select_from_structure(answer.Schedule, *args_->items, out);
  else
    write_structure(answer.Schedule, args_->file.format, out, true);
  // Reached only after the whole text has been written; every earlier exit skips it.
  out.Commit();
  return 0;
}

// ---- del-schedule ----

int DelScheduleHandler::doExecute() {
  const TaskIdArgs args(GetName(), GetOptions());
  ScheduleConnection connection;
  const TaskP task = FindTask(connection.settings, args);
  if (!task) return 2;
  // rules.Schedule is left default-constructed, and sending that default is what deletes the
  // schedule. A refusal therefore reads "couldn't set a schedule", as it does for set-schedule.
  VS::TaskRules rules;
  rules.TaskId = PersistentId(*task);
  return add_task_schedule(connection.commands(), rules, args);
}

// ---- show-schedule ----

namespace {

// Being noreturn lets ReadQueryKind end in a call to it without a return statement.
[[noreturn]] void Raise(const boost::format& message, const application_error::context& where) {
  throw application_error(message.str(), where);
}

// Letter case is ignored, so "TIME" and "Time" both give QueryType::Time; abbreviations are not
// accepted.
QueryType::Type ReadQueryKind(const std::string& text) {
  if (boost::algorithm::iequals(text, "time")) return QueryType::Time;
  if (boost::algorithm::iequals(text, "startup")) return QueryType::Startup;
  if (boost::algorithm::iequals(text, "basereload")) return QueryType::BaseReload;
  Raise(boost::format("Command --%1% has invalid type. Valid values: Time, Startup, BaseReload") %
            "show-schedule",
        APP_ERROR_CONTEXT());
}

// The pointer refers to the string stored in `options` and is valid only as long as that map. An
// option given with an empty value still yields a non-null pointer.
const std::string* Option(const po::variables_map& options, const char* name) {
  return options.count(name) ? &options[name].as<std::string>() : nullptr;
}

}  // namespace

std::string ScheduleEventLines(const VS::Schedule::QueryResult& result, QueryType::Type kind) {
  std::ostringstream out;
  out << "Events number: " << result.Event.size() << "\n";
  // `kind` is the kind that was asked for, not something read from the event, so it must match the
  // query that produced `result`. Date is printed for time queries only.
  for (const auto& event : result.Event) {
    out << boost::format("TaskId #%1%, Event: %2%") % event->TaskId % "Start";
    if (kind == QueryType::BaseReload)
      out << " on Base reload";
    else if (kind == QueryType::Startup)
      out << " on Startup";
    else
      out << ", Date: " << Vigil::TimeToStr(static_cast<time_t>(event->Date), false);
    out << ", Start Rule: [";
    // The reply's index is not trusted: one outside the rules is shown as such.
    if (event->RuleIndex < result.ScheduleRules.size())
      out << *result.ScheduleRules[event->RuleIndex];
    else
      out << "Unknown";
    out << "]\n";
  }
  return out.str();
}

// The kind is read in the initialiser list, so a wrong type is reported before any fault in the
// dates or the task.
ShowScheduleHandler::Args::Args(const po::variables_map& options)
    : kind(ReadQueryKind(options["show-schedule"].as<std::string>())) {
  const std::string* from_text = Option(options, "from");
  const std::string* to_text = Option(options, "to");
  if (from_text || to_text) {
    const time_t now = std::time(nullptr);
    if (from_text) {
      from = Vigil::StrToTime(*from_text, now);
      // A date equal to the current second is accepted; only an earlier one is refused.
      if (*from < now)
        Raise(boost::format("Option --%1% must have date value in the future") % "from",
              APP_ERROR_CONTEXT());
    }
    if (to_text) {
      to = Vigil::StrToTime(*to_text, now);
      // Equal dates are allowed, so the same text may be given for both ends. With `from` present
      // no check against `now` is needed: `from` is already at least `now`, and `to` at least
      // `from`.
      if (from && *to < *from)
        Raise(boost::format("Option --%1% must have date value after --%2% option") % "to" % "from",
              APP_ERROR_CONTEXT());
      if (!from && *to < now)
        Raise(boost::format("Option --%1% must have date value in the future") % "to",
              APP_ERROR_CONTEXT());
    }
  }
  // Read last, so a date error is reported ahead of a bad task identifier.
  if (options.count("task-id")) task.emplace("task-id", options);
}

int ShowScheduleHandler::doExecute() {
  const Args args(GetOptions());
  // Unused dates cause only a warning and the query goes on. They were still checked by Args, so a
  // past date stops a startup query too.
  if (args.from || args.to) {
    if (args.kind == QueryType::BaseReload)
      std::cerr << boost::format("Warning: query of BaseReload type doesn't use --%1% or --%2% "
                                 "options") %
                       "from" % "to"
                << std::endl;
    else if (args.kind == QueryType::Startup)
      std::cerr << boost::format("Warning: query of Startup type doesn't use --%1% or --%2% "
                                 "options") %
                       "from" % "to"
                << std::endl;
  }

  ScheduleConnection connection;
  VS::Schedule::ScheduleQuery query;
  // Without a task the query keeps its default TaskId and is not limited to one task. A numeric
  // identifier is looked up as well, so an unknown one ends here and not in an empty listing.
  if (args.task) {
    const TaskP task = FindTask(connection.settings, *args.task);
    if (!task) return 2;
    // A task named by number is asked for as typed.
    query.TaskId = args.task->UseTaskName() ? task->GetPersistentTaskId().Id()
                                            : static_cast<unsigned long long>(args.task->Id());
  }
  query.QueryType = args.kind;
  // In a time query -1 stands for a date that was not given. The other kinds leave both fields at
  // their defaults, even if the user typed dates.
  if (args.kind == QueryType::Time) {
    query.BeginDate = args.from ? static_cast<long long>(*args.from) : -1;
    query.EndDate = args.to ? static_cast<long long>(*args.to) : -1;
  }
  VS::QueryResultAndError answer;
  connection.commands().PredictSchedule(query, answer);
  if (!answer.Error.IsOk()) return ReportRefusal("Error: couldn't execute schedule query.", answer.Error);
  std::cout << ScheduleEventLines(answer.Result, args.kind) << std::flush;
  return 0;
}
