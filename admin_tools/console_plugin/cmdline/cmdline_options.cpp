#include "admin_tools/console_plugin/cmdline/cmdline_options.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>


#include "admin_tools/console_plugin/cmdline/program_options_extended.h"

namespace po = boost::program_options;

namespace {

// `text` with %1%, %2%, ... replaced by `args` in order. The texts here hold
// no other directive, so this is what boost::format makes of them, without
// its parse of the text: the whole table is built at every start.
std::string Format(const char* text, std::initializer_list<const char*> args) {
  std::string out;
  const char* p = text;
  while (const char* mark = std::strchr(p, '%')) {
    const char* end = mark + 1;
    while (*end >= '0' && *end <= '9') ++end;
    if (end == mark + 1 || *end != '%') {
      out.append(p, end);
      p = end;
      continue;
    }
    const std::size_t n = static_cast<std::size_t>(std::atoi(mark + 1));
    assert(n >= 1 && n <= args.size() && "a directive without its argument");
    out.append(p, mark).append(args.begin()[n - 1]);
    p = end + 1;
  }
  return out.append(p);
}

// One or more file names after the option, up to the next option.
po::option_description* MultiFileOption(const char* name, const std::string& description) {
  return new po::option_description(
      name,
      new po::named_value(std::shared_ptr<const po::value_semantic>(
                              po::value<std::vector<std::string>>()->multitoken()),
                          "<one or more files>"),
      description.c_str());
}

}  // namespace

void CmdlineOptions::Add(Opt position, po::option_description* entry) {
  Entry& slot = entries_[static_cast<std::size_t>(position)];
  assert(!slot && "an entry is filled twice");
  slot.reset(entry);
}

const CmdlineOptions& CmdlineOptions::Instance() {
  static const CmdlineOptions table;
  return table;
}

// Entries in table order.
CmdlineOptions::CmdlineOptions() : entries_(kEntries) {
  Add(Opt::Help, po::create_option("help,H",
      "output this message (can be used with component prefixes to narrow the --help output)."));
  Add(Opt::AdminHelp, po::create_option("admin-help",
      "output this message (can be used with component prefixes to narrow the --help output)."));
  Add(Opt::Debug, po::create_option("debug",
      "output internal diagnostics (the environment variable ORB_DEBUG can be used)."));
  Add(Opt::StartApp, po::create_option("start-app",
      "starts the application."));
  Add(Opt::RestartApp, po::create_option("restart-app",
      "restarts the application."));
  Add(Opt::StopApp, po::create_option("stop-app",
      "stops the application."));
  Add(Opt::WaitEvents, po::create_option("wait-events,W",
      Format("run and wait for events. Options:\n"
             "--%1%,-%2% <file>\n"
             "        You can save the events to\n"
             "        this file (instead of outputting them to\n"
             "        the console)",
             {"file", "F"})));
  Add(Opt::RegisterApp, po::create_option("register-app",
      Format("register the application (internal/hidden).\n"
             "Options:\n"
             "--%1% <path>\n"
             "        use this path\n"
             "--%2% <param>\n"
             "        use these settings\n"
             "--%3% <var>\n"
             "        use these environment variables",
             {"use-path", "use-params", "use-env"})));
  Add(Opt::UnregisterApp, po::create_option("unregister-app",
      "unregister the application (internal/hidden)"));
  Add(Opt::SetSchedule, po::create_option<std::string>("set-schedule",
      Format("set an active schedule for the task with\n"
             "a specified ID. Options:\n"
             "--%1%,-%2% <file>\n"
             "        set the task schedule from this file\n"
             "--%3% <format>\n"
             "        (by default, the file format is\n"
             "        defined through the file extension)\n"
             "        you can use one of the following file\n"
             "        formats: XML, INI\n"
             "--%4%,-%5% use task name instead of task-id\n"
             "You can get the schedule settings via the command line, in the format\n"
             "        <ini-section>.<var-name>=<var-value>",
             {"file", "F", "file-format", "use-name", "N"}),
      "<task-id>"));
  Add(Opt::GetSchedule, po::create_option<std::string>("get-schedule",
      Format("get an active schedule for the task with\n"
             "a specified ID. Options:\n"
             "--%1%,-%2% <file>\n"
             "        save the task schedule to this file\n"
             "--%3% <format>\n"
             "        (by default, the file format is\n"
             "        defined through the file extension)\n"
             "        you can use one of the following file\n"
             "        formats: XML, INI\n"
             "--%4%,-%5% use task name instead of task-id\n"
             "You can get the schedule settings via the command line, in the format\n"
             "        <ini-section>.<var-name>",
             {"file", "F", "file-format", "use-name", "N"}),
      "<task-id>"));
  Add(Opt::DelSchedule, po::create_option<std::string>("del-schedule",
      Format("restore default schedule for the task with a\n"
             "specified ID. Options:\n"
             "--%1%,-%2% use task name instead of task-id",
             {"use-name", "N"}),
      "<task-id>"));
  Add(Opt::ShowSchedule, po::create_option<std::string>("show-schedule",
      Format("show schedule events specified by query options. Option <type> can take values Time, Startup or BaseReload. Options:\n"
             "--%1% <date>\n"
             "        optional start date in format:\n"
             "        [YYYY-MM-DD] [HH24:MI:SS]\n"
             "--%2% <date>\n"
             "        optional finish date in format:\n"
             "        [YYYY-MM-DD] [HH24:MI:SS]\n"
             "--%3% <task-id>\n"
             "        optional task id\n"
             "--%4%,-%5% use task name instead of task-id",
             {"from", "to", "task-id", "use-name", "N"}),
      "<type>"));
  Add(Opt::TaskAndSettings, po::create_option("task-and-settings,T",
      "select the Task and settings manager command subset (selected by default if none of the component prefixes is specified)"));
  Add(Opt::ScanFile, MultiFileOption("scan-file",
      Format("scan specified files or folders for viruses.\n"
             "Options:\n"
             "--%1% <action> (should be placed before\n"
             "        --scan-file command)\n"
             "        Optional action for a threat,\n"
             "        if found.\n"
             "        Possible values:\n"
             "            Cure, Remove, Recommended,\n"
             "            Quarantine, Skip\n"
             "        'Skip' is default action.",
             {"action"})));
  Add(Opt::CreateTask, po::create_option<std::string>("create-task,C",
      Format("create a task with this name.\n"
             "Options:\n"
             "--%1% <task-type>\n"
             "        You can create tasks of the following\n"
             "        types: Update, ODS\n"
             "--%2%,-%3% <file>\n"
             "        set the task settings from this file\n"
             "--%4% <format>\n"
             "        (by default, the file format is\n"
             "        defined through the file extension)\n"
             "        you can use one of the following file\n"
             "        formats: XML, INI",
             {"use-task-type", "file", "F", "file-format"}),
      "<name>"));
  Add(Opt::DeleteTask, po::create_option<std::string>("delete-task,D",
      Format("delete the task with ID. Options:\n"
             "--%1%,-%2% use task name instead\n"
             "        of task-id",
             {"use-name", "N"}),
      "<task-id>"));
  Add(Opt::SetSettings, po::create_option<std::string>("set-settings",
      Format("set settings for the task with ID.\n"
             "Options:\n"
             "--%1%,-%2% <file>\n"
             "        set the task settings from this file\n"
             "--%3% <format>\n"
             "        (by default, the file format is\n"
             "        defined through the file extension)\n"
             "        you can use one of the following file\n"
             "        formats: XML, INI\n"
             "--%4%,-%5% use task name instead\n"
             "        of task-id\n"
             "You can get settings via the command line, in the format\n"
             "        <ini-section>.<var-name>=<var-value>",
             {"file", "F", "file-format", "use-name", "N"}),
      "<task-id>"));
  Add(Opt::GetSettings, po::create_option<std::string>("get-settings",
      Format("get settings for the task with ID.\n"
             "Options:\n"
             "--%1%,-%2% <file>\n"
             "        save the task settings to this file\n"
             "--%3% <format>\n"
             "        (by default, the file format is\n"
             "        defined through the file extension)\n"
             "        you can use one of the following file\n"
             "        formats: XML, INI\n"
             "--%4%,-%5% use task name instead\n"
             "        of task-id\n"
             "You can get settings via the command line, in the format\n"
             "        <ini-section>.<var-name>",
             {"file", "F", "file-format", "use-name", "N"}),
      "<task-id>"));
  Add(Opt::SetAppSettings, po::create_option("set-app-settings",
      Format("set the general application settings.\n"
             "Options:\n"
             "--%1%,-%2% <file>\n"
             "        load the task settings from this file\n"
             "--%3% <format>\n"
             "        (by default, the file format is\n"
             "        defined through the file extension)\n"
             "        you can use one of the following file\n"
             "        formats: XML, INI\n"
             "You can set the settings via the command line, in the format\n"
             "        <ini-section>.<var-name>=<var-value>",
             {"file", "F", "file-format"})));
  Add(Opt::GetAppSettings, po::create_option("get-app-settings",
      Format("get the general application settings.\n"
             "Options:\n"
             "--%1%,-%2% <file>\n"
             "        save the task settings to this file\n"
             "--%3% <format>\n"
             "        (by default, the file format is\n"
             "        defined through the file extension)\n"
             "        you can use one of the following file\n"
             "        formats: XML, INI\n"
             "You can get the settings via the command line, in the format\n"
             "        <ini-section>.<var-name>",
             {"file", "F", "file-format"})));
  Add(Opt::ImportSettings, po::create_option("import-settings",
      Format("Import all application settings from the single XML file.\n"
             "Options:\n"
             "--%1%,-%2% <file>\n"
             "        load settings from this file",
             {"file", "F"})));
  Add(Opt::ExportSettings, po::create_option("export-settings",
      Format("Export all application settings to the single XML file.\n"
             "Options:\n"
             "--%1%,-%2% <file>\n"
             "        save settings to this file",
             {"file", "F"})));
  Add(Opt::RollbackAvBases, po::create_option("rollback-av-bases,R",
      "rollback databases"));
  Add(Opt::StartTask, po::create_option<std::string>("start-task",
      Format("start the task with ID. Options:\n"
             "--%1%,-%2% run and wait for events\n"
             "--%3%,-%4% <file>\n"
             "        You can save the events to\n"
             "        this file (instead of outputting them\n"
             "        to the console)\n"
             "--%5% show task progress (applicable for\n"
             "        on-demand scan and update task types)\n"
             "--%6%,-%7% use task name instead\n"
             "        of task-id",
             {"wait-events", "W", "file", "F", "progress", "use-name", "N"}),
      "<task-id>"));
  Add(Opt::StopTask, po::create_option<std::string>("stop-task",
      Format("stop the task with ID. Options:\n"
             "--%1%,-%2% use task name instead\n"
             "        of task-id",
             {"use-name", "N"}),
      "<task-id>"));
  Add(Opt::SuspendTask, po::create_option<std::string>("suspend-task",
      Format("suspend the task with ID. Options:\n"
             "--%1%,-%2% use task name instead\n"
             "        of task-id",
             {"use-name", "N"}),
      "<task-id>"));
  Add(Opt::ResumeTask, po::create_option<std::string>("resume-task",
      Format("resume the task with ID. Options:\n"
             "--%1%,-%2% use task name instead\n"
             "        of task-id",
             {"use-name", "N"}),
      "<task-id>"));
  Add(Opt::GetTaskList, po::create_option("get-task-list",
      "get the task list"));
  Add(Opt::GetTaskState, po::create_option<std::string>("get-task-state",
      Format("get the state of the task with ID. Options:\n"
             "--%1%,-%2% use task name instead\n"
             "        of task-id",
             {"use-name", "N"}),
      "<task-id>"));
  Add(Opt::Progress, po::create_option<std::string>("progress",
      Format("show progress of specified task (applicable for on-demand scan and update task types). Options:\n"
             "--%1%,-%2% use task name instead\n"
             "        of task-id",
             {"use-name", "N"}),
      "<task-id>"));
  Add(Opt::QuarantineBackup, po::create_option("quarantine-backup,Q",
      "select the Quarantine/backup command subset"));
  Add(Opt::AddObject, MultiFileOption("add-object",
      "add files to quarantine"));
  Add(Opt::GetOne, po::create_option<std::string>("get-one",
      Format("get information about the object with a specified ID from quarantine/backup.\n"
             "Options:\n"
             "--%1% output more detailed info",
             {"detailed"}),
      "<object-id>"));
  Add(Opt::QuarantineQuery, po::create_option_implicit<std::string>("query",
      Format("get information about objects in quarantine/backup by a specified filter.\n"
             "Options:\n"
             "--%1% <number>\n"
             "        the maximum number of objects\n"
             "        retrieved with single query\n"
             "--%2% <number>\n"
             "        starting item\n"
             "--%3% output more detailed info",
             {"limit", "offset", "detailed"}),
      "<filter>"));
  Add(Opt::QuarantineRemove, po::create_option<std::string>("remove",
      "delete the object with a specified ID from quarantine/backup",
      "<object-id>"));
  Add(Opt::QuarantineGetStat, po::create_option("get-stat",
      Format("get the quarantine/backup statistics by a specified filter.\n"
             "Options:\n"
             "--%1% <filter>\n"
             "        logical expression to use as\n"
             "        a filter for quarantine/backup\n"
             "        objects",
             {"query"})));
  Add(Opt::Restore, po::create_option<std::string>("restore",
      Format("restore an object from quarantine/backup\n"
             "--%1%,-%2% <file>\n"
             "        optional filename to restore to",
             {"file", "F"}),
      "<object-id>"));
  Add(Opt::Export, po::create_option<std::string>("export",
      Format("export objects from quarantine/backup to a specified directory by filter.\n"
             "Options:\n"
             "--%1% <filter>\n"
             "        logical expression to use as\n"
             "        a filter for quarantine/backup\n"
             "        objects\n"
             "--%2% <number>\n"
             "        the maximum number of objects\n"
             "        retrieved with single query\n"
             "--%3% <number>\n"
             "        starting item",
             {"query", "limit", "offset"}),
      "<folder>"));
  Add(Opt::Import, po::create_option<std::string>("import",
      "import files from a specified directory\n"
      "to quarantine/backup",
      "<folder>"));
  Add(Opt::MassRemove, po::create_option("mass-remove",
      Format("delete files from quarantine/backup by\n"
             "filter. You need to stop the OAS and ODS tasks\n"
             "before you run the command.\n"
             "Options:\n"
             "--%1% <filter>\n"
             "        logical expression to use as\n"
             "        a filter for quarantine/backup\n"
             "        objects\n"
             "--%2% <number>\n"
             "        the maximum number of items\n"
             "        retrieved with single query\n"
             "--%3% <number>\n"
             "        starting item",
             {"query", "limit", "offset"})));
  Add(Opt::Statistics, po::create_option("statistics,S",
      "select the Statistics command subset."));
  Add(Opt::AppInfo, po::create_option("app-info",
      Format("get the application info.\n"
             "Options:\n"
             "--%1% <file>\n"
             "        export the report to a specified file\n"
             "--%2% <format>\n"
             "        optional report format: HTML or CSV (by\n"
             "        default, the format is defined through\n"
             "        the file extension)",
             {"export-report", "report-type"})));
  Add(Opt::StatisticsGetStat, po::create_option<std::string>("get-stat",
      Format("get the statistics of a selected component (Application, Quarantine, OAS, ODS, Backup, Update).\n"
             "Options:\n"
             "--%1% <date>\n"
             "        optional start date in format:\n"
             "        [YYYY-MM-DD] [HH24:MI:SS]\n"
             "--%2% <date>\n"
             "        optional finish date in format:\n"
             "        [YYYY-MM-DD] [HH24:MI:SS]\n"
             "--%3% <task-id>\n"
             "        optional task id (can be used with\n"
             "        the ODS or Update component)\n"
             "--%4%,-%5% use task name instead of task-id\n"
             "--%6% <file>\n"
             "        export the report to a specified file\n"
             "--%7% <format>\n"
             "        optional report format: HTML or CSV (by\n"
             "        default, the format is defined through\n"
             "        the file extension)",
             {"from", "to", "task-id", "use-name", "N", "export-report", "report-type"}),
      "<task-type>"));
  Add(Opt::TopViruses, po::create_option<std::string>("top-viruses",
      Format("get the number of top viruses for a specified time period.\n"
             "Options:\n"
             "--%1% <date>\n"
             "        optional start date in format:\n"
             "        [YYYY-MM-DD] [HH24:MI:SS]\n"
             "--%2% <date>\n"
             "        optional finish date in format:\n"
             "        [YYYY-MM-DD] [HH24:MI:SS]\n"
             "--%3% <file>\n"
             "        export the report to a specified file\n"
             "--%4% <format>\n"
             "        optional report format: HTML or CSV (by\n"
             "        default, the format is defined through\n"
             "        the file extension)",
             {"from", "to", "export-report", "report-type"}),
      "<number>"));
  Add(Opt::CleanStat, po::create_option("clean-stat",
      "clean statistics data"));
  Add(Opt::EventLog, po::create_option("event-log,E",
      "select the Log command subset."));
  Add(Opt::Period, po::create_option("period",
      Format("get the coverage period for events database\n"
             "Options:\n"
             "--%1% <database-file>\n"
             "        the optional events database file",
             {"db"})));
  Add(Opt::Count, po::create_option_implicit<std::string>("count",
      Format("get the number of events matching a specified filter.\n"
             "Options:\n"
             "--%1% <database-file>\n"
             "        the optional events database file",
             {"db"}),
      "<filter>"));
  Add(Opt::EventLogQuery, po::create_option_implicit<std::string>("query",
      Format("get the application events by a specified filter.\n"
             "Options:\n"
             "--%1% <number>\n"
             "        maximum number of items retrieved\n"
             "        with a single query\n"
             "--%2% <number>\n"
             "        starting item\n"
             "--%3%,-%4% <file>\n"
             "        save the events to this file\n"
             "--%5% <format>\n"
             "        (by default, the file format is\n"
             "        defined through the file extension)\n"
             "        you can use one of the following file\n"
             "        formats: XML, INI\n"
             "--%6% <database-file>\n"
             "        the optional events database file",
             {"limit", "offset", "file", "F", "file-format", "db"}),
      "<filter>"));
  Add(Opt::EventLogRemove, po::create_option<std::string>("remove",
      Format("delete the application events by a specified filter.\n"
             "Options:\n"
             "--%1% <database-file>\n"
             "        the optional events database file",
             {"db"}),
      "<filter>"));
  Add(Opt::Rotate, po::create_option("rotate",
      "rotate Log"));
  Add(Opt::File, po::create_option<std::string>("file,F",
      "file used to input/output data",
      "<file>"));
  Add(Opt::UsePath, po::create_option<std::string>("use-path",
      "use this path",
      "<path>"));
  Add(Opt::UseParams, po::create_option<std::vector<std::string>>("use-params",
      "use this params",
      "<params>"));
  Add(Opt::UseEnv, po::create_option<std::vector<std::string>>("use-env",
      "use this environment variables",
      "<env>"));
  Add(Opt::UseTaskType, po::create_option<std::string>("use-task-type",
      "use this task type, allowed:\n"
      "ODS, OAS, Update, EventManager, Quarantine, ...",
      "<task-type>"));
  Add(Opt::FileFormat, po::create_option<std::string>("file-format",
      "optional file format: XML, INI (may be detected by file extension)",
      "<format>"));
  Add(Opt::QueryFilter, po::create_option_implicit<std::string>("query",
      "query filter",
      "<filter>"));
  Add(Opt::MassRemoveQuery, po::create_option<std::string>("query",
      "query filter",
      "<filter>"));
  Add(Opt::Limit, po::create_option<std::string>("limit",
      "query limit",
      "<number>"));
  Add(Opt::Offset, po::create_option<std::string>("offset",
      "query offset",
      "<number>"));
  Add(Opt::From, po::create_option<std::string>("from",
      "start date",
      "<date>"));
  Add(Opt::To, po::create_option<std::string>("to",
      "finish date",
      "<date>"));
  Add(Opt::TaskId, po::create_option<std::string>("task-id",
      "optional task identifier (used with ODS statistic type)",
      "<task-id>"));
  Add(Opt::ExportReport, po::create_option<std::string>("export-report",
      "export report to specified file",
      "<file>"));
  Add(Opt::ReportType, po::create_option<std::string>("report-type",
      "optional report type: HTML, CSV (may be detected by file extension)",
      "<format>"));
  Add(Opt::Db, po::create_option<std::string>("db",
      "event database filename",
      "<database-file>"));
  Add(Opt::Detailed, po::create_option("detailed",
      "output more information"));
  Add(Opt::ShowProgress, po::create_option("progress",
      "show task progress"));
  Add(Opt::Action, po::create_option<std::string>("action",
      "scan action",
      "<action>"));
  Add(Opt::UseName, po::create_option("use-name,N",
      "use task name instead of task id to identify task"));
  assert(std::all_of(entries_.begin(), entries_.end(),
                     [](const Entry& entry) { return entry != nullptr; }) &&
         "every entry is filled");
}
