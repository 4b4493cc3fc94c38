/*
 * Runs the statistics commands: three fetch a reply from the statistics task and write it as a
 * report, and one drops the statistics. A report command reads its options into a ReporterArgs,
 * opens the Reporter and only then connects, so a malformed date or an unwritable file ends it
 * before any request. Fetch() joins the request, made under Asked(), to Report(), where
 * ExportReport() drives the Reporter through the IExporter interface. Finish() comes last and is
 * skipped when an exception leaves earlier, because it commits the output.
 */
#include "admin_tools/console_plugin/commands/stat_handler.h"

#include <ctime>
#include <functional>
#include <iostream>
#include <utility>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/format.hpp>

#include "Loom/protocol/sync_client.h"
#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/number_text.h"
#include "admin_tools/console_plugin/transp_utils.h"
#include "bl_iface/settings_manager_proxy.h"
#include "common_files/control_escape.h"
#include "common_files/conv.h"
#include "include/vigil/time_conv.h"
#include "statistics_iface/src/statistics_protocol.h"

namespace {

namespace po = boost::program_options;
namespace St = Vigil::Statistics;
using StatisticsClient = St::StatisticsProtocol<Loom::protocol::SyncClient>;

// The context is a parameter so that the error names the place that called Raise() and not this
// helper.
[[noreturn]] void Raise(const boost::format& message, const application_error::context& where) {
  throw application_error(message.str(), where);
}

// Null means the option was not given; an option given with an empty text yields a pointer to that
// empty text. The pointer leads into the map, so it is good only as long as the map is.
const std::string* Option(const po::variables_map& options, const char* name) {
  return options.count(name) ? &options[name].as<std::string>() : nullptr;
}

// From --from and --to: the start (0 without --from) and the end (now
// without --to; a date alone in --to means the end of that day).
St::DateInterval ReadDateInterval(const po::variables_map& options) {
  // Read once, so that the default end and both conversions work from the same moment.
  const time_t now = std::time(nullptr);
  St::DateInterval interval(0, now);
  if (const std::string* from = Option(options, "from"))
    interval.BeginDate = Vigil::StrToTime(*from, now);
  const std::string* to = Option(options, "to");
  if (to) interval.EndDate = Vigil::StrToTime(*to, now, true);
  // Equal ends pass. A --from one hour ahead without --to fails here, because the end is then now,
  // and the message says "current date" instead of a time.
  if (interval.BeginDate > interval.EndDate)
    Raise(boost::format("The date %1% is later than %2%.") %
              Vigil::TimeToStr(interval.BeginDate, false) %
              (to ? Vigil::TimeToStr(interval.EndDate, false) : std::string("current date")),
          APP_ERROR_CONTEXT());
  return interval;
}

// The transport is kept beside the client because get-stat opens a settings client over the same
// one.
struct StatisticsConnection {
  CommonFiles::Transport::SyncTransportP transport;
  std::unique_ptr<StatisticsClient> client;
};

StatisticsConnection OpenStatisticsClient() {
  StatisticsConnection connection;
  connection.transport = get_bl_transport();
  Loom::Task::IdType id = 0, runtime_id = 0;
  if (!get_task_id_by_class(connection.transport, BLIface::Task::TaskClass::Statistics, id,
                            runtime_id))
    throw application_error("Couldn't access the Statistics task.", APP_ERROR_CONTEXT());
  // Identifiers of 2^32 or more are refused here rather than cut to another
  // task's.
  connection.client = std::make_unique<StatisticsClient>(
      static_cast<unsigned long long>(id), static_cast<unsigned long long>(runtime_id),
      connection.transport);
  return connection;
}

// Runs one request. The statistics task answers kStatisticsIncomplete when it
// misses counts it could not store (a full disk): no report then, as a count
// of an incomplete event log gives no number.
template <class Ask>
void Asked(Ask&& ask) {
  try {
    ask();
  } catch (const Loom::protocol::Error& e) {
    // Other protocol errors go on unchanged; only the incomplete answer is turned into a message
    // for the user.
    if (!St::IsIncomplete(e)) throw;
    throw application_error(
        "The statistics are incomplete: the product could not store some counts in them.",
        APP_ERROR_CONTEXT());
  }
}

template <class Reply>
void Report(const Reply& reply, Reporter& reporter) {
  // If the export throws, Finish() is not reached and the output stays uncommitted.
  St::ExportReport(reply, reporter);
  reporter.Finish();
}

// One request and its reply as the report.
template <class Request, class Reply>
void Fetch(void (St::StatisticsProtocolCommandsSync::*command)(const Request&, Reply&) const,
           const St::StatisticsProtocolCommandsSync& commands, const Request& request,
           Reporter& reporter) {
  // The pointer to member fixes both Request and Reply, so callers name neither, and the type of
  // the reply selects the ExportReport() to use.
  Reply reply;
  Asked([&] { (commands.*command)(request, reply); });
  Report(reply, reporter);
}

}  // namespace

// ---- Report choice and output ----

ReporterArgs::ReporterArgs(const po::variables_map& options) {
  if (const std::string* name = Option(options, "export-report")) file = *name;
  if (const std::string* value = Option(options, "report-type")) {
    // An explicit type wins over the extension: csv with a file named a.html gives CSV. It is
    // checked even when no file is given, although standard output is plain text anyway.
    if (boost::iequals(*value, "html") || boost::iequals(*value, "htm")) type = HTML;
    else if (boost::iequals(*value, "csv")) type = CSV;
    else
      Raise(boost::format("The %2% value of the --%1% option is not correct.") % "report-type" %
                *value,
            APP_ERROR_CONTEXT());
  } else if (file) {
    // Reached only with a file and no type: day.HTM gives HTML, while day.txt is refused. So
    // whenever file is set, type is set too, and InitExporter() relies on that.
    if (boost::iends_with(*file, ".html") || boost::iends_with(*file, ".htm")) type = HTML;
    else if (boost::iends_with(*file, ".csv")) type = CSV;
    else Raise(boost::format("The --%1% option is missing.") % "report-type", APP_ERROR_CONTEXT());
  }
}

// args_ is a reference, so the ReporterArgs must outlive the Reporter; the commands keep theirs in
// a local declared before it.
Reporter::Reporter(const ReporterArgs& args) : args_(args) {
  try {
    stream_ = std::make_unique<OutputStream>(args.file);
  } catch (const output_refused&) {
    throw;  // its own line: what kind of node the name is
  } catch (const application_error&) {
    Raise(boost::format("Couldn't open the %1% file for write.") % *args.file, APP_ERROR_CONTEXT());
  }
}

Vigil::Statistics::IExporter& Reporter::InitExporter() {
  // Later calls return the same exporter, so the header, rows and footer of a report go through
  // one object.
  if (!exporter_) {
    std::ostream& out = *stream_;
    if (!args_.file) exporter_ = St::CreatePlainExporter(out);
    else if (args_.type == ReporterArgs::HTML)
      exporter_ = St::CreateHTMLExporter(out, L"Statistics report");
    else exporter_ = St::CreateCSVExporter(out, ",");
  }
  return *exporter_;
}

void Reporter::EmitHeader(const std::vector<std::wstring>& names) { InitExporter().EmitHeader(names); }
void Reporter::EmitRow(const std::vector<std::wstring>& values) { InitExporter().EmitRow(values); }
void Reporter::EmitFooter() { InitExporter().EmitFooter(); }

void Reporter::Finish() {
  // This has to precede Commit(), or the closing tags would miss the committed file. If nothing
  // was emitted there is no exporter and the reset does nothing.
  exporter_.reset();  // an HTML page writes its closing tags here
  stream_->Commit();
}

// ---- Commands ----

int GetProductInfoCommandHandler::doExecute() {
  const ReporterArgs report(GetOptions());
  Reporter reporter(report);
  StatisticsConnection statistics = OpenStatisticsClient();
  St::AVProductInfo info;
  (*statistics.client)->GetProductInfo(info);
  Report(info, reporter);
  return 0;
}

int GetStatisticsCommandHandler::doExecute() {
  const po::variables_map& options = GetOptions();
  // Noted separately because the interval has both ends filled in either way and no longer shows
  // whether a date was given.
  const bool dates_given = options.count("from") || options.count("to");
  const St::DateInterval interval = ReadDateInterval(options);
  std::optional<TaskIdArgs> task;
  if (options.count("task-id")) task.emplace("task-id", options);
  const ReporterArgs report(options);
  const std::string type = options[GetName()].as<std::string>();
  const bool ods = boost::iequals(type, "ODS"), update = boost::iequals(type, "Update");
  // Only these two types have a request by task. For OAS with --task-id the warning is printed,
  // the task is dropped, and the command goes on with the figures of the whole type.
  if (task && !ods && !update) {
    std::cerr << boost::format("Warning: the --%1% option is applicable only for on-denamd scan "
                               "and update tasks.") %
                     "task-id"
              << std::endl;
    task.reset();
  }

  Reporter reporter(report);
  StatisticsConnection statistics = OpenStatisticsClient();
  const St::StatisticsProtocolCommandsSync& commands = statistics.client->GetCommands();
  // The request by type alone, over the interval.
  using Commands = St::StatisticsProtocolCommandsSync;
  // The rows have different reply types, which std::function hides behind one signature. Building
  // the table asks nothing; only the row that is called sends its request.
  const std::pair<const char*, std::function<void()>> by_type[] = {
      {"Application", [&] { Fetch(&Commands::GetProductStatistics, commands, interval, reporter); }},
      {"Quarantine", [&] { Fetch(&Commands::GetQuarantineStatistics, commands, interval, reporter); }},
      {"OAS", [&] { Fetch(&Commands::GetOASTasksStatistics, commands, interval, reporter); }},
      {"ODS", [&] { Fetch(&Commands::GetODSTasksStatistics, commands, interval, reporter); }},
      {"Backup", [&] { Fetch(&Commands::GetBackupStatistics, commands, interval, reporter); }},
      {"Update", [&] { Fetch(&Commands::GetUpdateStatistics, commands, interval, reporter); }},
  };
  if (!task) {
    for (const auto& [name, fetch] : by_type) {
      if (!boost::iequals(type, name)) continue;
      fetch();
      return 0;
    }
    // Thrown before any Finish(), so an unknown type does not replace an earlier report.
    Raise(boost::format("The statistics type %1% is incorrect.") % type, APP_ERROR_CONTEXT());
  }

  // The request for one on-demand scan task takes the identifier alone, so the dates have no
  // effect there. The one for an update task takes the interval as well and needs no warning.
  if (ods && dates_given)
    std::cerr << boost::format("Warning: The --%1% and --%2% options are ignored when --%3% is "
                               "used.") %
                     "from" % "to" % "task-id"
              << std::endl;
  BLIface::Proxy::SettingsManagerSync settings(
      BLIface::Proxy::CreateBLSyncClient(statistics.transport));
  BLIface::Proxy::TaskP found;
  if (task->UseTaskName()) {
    found = get_task_by_name(settings, task->Name());
    if (!found) {
      // The name is the user's own text, so control characters in it are escaped before it reaches
      // the terminal.
      std::cerr << boost::format("Error: the task name %1% is incorrect.") % CommonFiles::ControlsEscaped(task->Name())
                << std::endl;
      return 2;
    }
  } else {
    found = settings.GetTask(BLIface::Task::TaskID(task->Id()));
  }
  // Taken from the task found, so the same code serves a task given by name and one given by
  // number.
  const unsigned long long id = static_cast<unsigned long long>(found->GetPersistentTaskId().Id());
  // Only ODS and Update get this far with a task, so whatever is not ODS is Update.
  const auto wanted = ods ? BLIface::Task::TaskClass::ODS : BLIface::Task::TaskClass::Update;
  if (found->GetTaskClass() != wanted)
    Raise(boost::format("The task ID %1% is incorrect. Specify the ID of an %2% task.") % id %
              (ods ? "on-demand scan" : "update"),
          APP_ERROR_CONTEXT());
  if (ods) Fetch(&Commands::GetODSTasksStatisticsByTaskId, commands, St::TaskId(id), reporter);
  else
    Fetch(&Commands::GetUpdateTasksStatisticsByTaskId, commands,
          St::DateIntervalTaskId(interval, St::TaskId(id)), reporter);
  return 0;
}

int GetTopVirusesCommandHandler::doExecute() {
  const po::variables_map& options = GetOptions();
  const ReporterArgs report(options);
  const St::DateInterval interval = ReadDateInterval(options);
  const std::string& number = options[GetName()].as<std::string>();
  const std::optional<unsigned int> count = parse_unsigned32(number);
  // This tests whether a number was parsed, not its value, so a parsed 0 would not be refused
  // here.
  if (!count)
    Raise(boost::format("The specified number of top viruses %1% is incorrect.") % number,
          APP_ERROR_CONTEXT());

  Reporter reporter(report);
  StatisticsConnection statistics = OpenStatisticsClient();
  St::AVVirusesStatisticsArray top;
  Asked([&] {
    (*statistics.client)->GetTopViruses(St::DateIntervalSegments(interval, *count), top);
  });
  // Written only for standard output, where it stands above the plain table; in a CSV or HTML file
  // it would be a stray line. It must come before Report(), which finishes the output. The size is
  // that of the reply and may differ from the number asked for.
  if (!report.file)
    reporter.Stream() << boost::format("Viruses found: %1%") % top.StatisticsArray.size() << "\n";
  Report(top, reporter);
  return 0;
}

int GetCleanStatCommandHandler::doExecute() {
  // Throws if the statistics task cannot be found, so 0 is returned only after the drop request
  // has gone through.
  StatisticsConnection statistics = OpenStatisticsClient();
  (*statistics.client)->DropStatistics();
  return 0;
}
