/*
 * Keeps the table of command-line options and turns an entry into a Boost.Program_options
 * description the first time it is asked for. kDeclared holds the plain data, and an Opt value is
 * the index of its entry in kDeclared, kNames and entries_ alike. operator[] makes a description
 * through Build, under a lock, and keeps it in the one shared table. Names and Match tell whether
 * a word names an option from constants, without building a description. Two compile-time checks
 * guard what this relies on: the order of the entries and the form of their names.
 */
#include "admin_tools/console_plugin/cmdline/cmdline_options.h"

#include <array>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "admin_tools/console_plugin/cmdline/program_options_extended.h"

namespace po = boost::program_options;

namespace {

// `text` with %1%, %2%, ... replaced by `args` in order (those before the
// first null). The texts here hold no other directive, so this is what
// boost::format makes of them, without its parse of the text.
template <std::size_t N>
std::string Format(const char* text, const std::array<const char*, N>& args) {
  std::string out;
  const char* p = text;
  while (const char* mark = std::strchr(p, '%')) {
    const char* end = mark + 1;
    while (*end >= '0' && *end <= '9') ++end;
    // A % without digits or without a closing % is ordinary text. It is copied along with the
    // digits read so far, and the search resumes at `end`. In "50% off" that copies "50%" and
    // leaves " off" for the tail. `end` lies behind the sign in any case, so the loop moves
    // forward on this path too.
    if (end == mark + 1 || *end != '%') {
      out.append(p, end);
      p = end;
      continue;
    }
    // atoi stops at the closing %, so "%7%" gives 7. Directives count from 1 and the array from 0,
    // hence the n - 1 below.
    const std::size_t n = static_cast<std::size_t>(std::atoi(mark + 1));
    // N counts the slots, not the arguments: an entry with two arguments still has seven slots,
    // five of them null. The range alone would therefore not show that a directive has its
    // argument.
    assert(n >= 1 && n <= N && args[n - 1] != nullptr && "a directive without its argument");
    out.append(p, mark).append(args[n - 1]);
    p = end + 1;
  }
  // p now points behind the last directive, or at the start of a text without directives, so this
  // adds the tail.
  return out.append(p);
}

// What an entry's option takes after it.
enum class Value {
  None,      // nothing: a switch
  One,       // exactly one value
  Optional,  // one value or none (then the empty text)
  Each,      // one value per occurrence, collected
  Files,     // one or more values, up to the next option
};

// One entry as declared: its place, its names as the option library reads
// them ("help,H": long name and letter), what it takes and the placeholder
// the help shows for it, and its help text, where %1%, %2%, ... stand for
// `args` in order.
struct Declared {
  // Has to equal the entry's index, which InTableOrder checks. The long name can't serve as a key,
  // since entries share it: "get-stat", "remove" and "progress" stand in the table twice and
  // "query" four times.
  Opt position;
  // A pointer to a literal, like the other texts here, which lets the whole table be a constant
  // and OptionNames be made from it at compile time.
  const char* names;
  // Decides in Build which type the parsed value has: a string for One and Optional, a vector of
  // strings for Each and Files, and no value for a switch. Code that reads a value with as<T>()
  // has to ask for that same type, so changing the kind of an entry can break its readers.
  Value value;
  // Build does not read it for Value::None.
  const char* value_name;
  const char* text;
  // Filled from the front: Build looks only at the first slot to see whether there are arguments,
  // and unused slots stay null. Seven is what the longest lists need, those of StartTask and
  // StatisticsGetStat. An entry with an eighth needs a larger array here; Format follows by
  // itself, as it takes the size from the type.
  std::array<const char*, 7> args = {};
};

// Entries in table order.
constexpr Declared kDeclared[] = {
    {Opt::Help, "help,H", Value::None, "",
     "output this message (can be used with component prefixes to narrow the --help output)."},
    {Opt::AdminHelp, "admin-help", Value::None, "",
     "output this message (can be used with component prefixes to narrow the --help output)."},
    {Opt::Debug, "debug", Value::None, "",
     "output internal diagnostics (the environment variable ORB_DEBUG can be used)."},
    {Opt::StartApp, "start-app", Value::None, "",
     "starts the application."},
    {Opt::RestartApp, "restart-app", Value::None, "",
     "restarts the application."},
    {Opt::StopApp, "stop-app", Value::None, "",
     "stops the application."},
    {Opt::WaitEvents, "wait-events,W", Value::None, "",
     "run and wait for events. Options:\n"
     "--%1%,-%2% <file>\n"
     "        You can save the events to\n"
     "        this file (instead of outputting them to\n"
     "        the console)",
     {"file", "F"}},
    {Opt::RegisterApp, "register-app", Value::None, "",
     "register the application (internal/hidden).\n"
     "Options:\n"
     "--%1% <path>\n"
     "        use this path\n"
     "--%2% <param>\n"
     "        use these settings\n"
     "--%3% <var>\n"
     "        use these environment variables",
     {"use-path", "use-params", "use-env"}},
    {Opt::UnregisterApp, "unregister-app", Value::None, "",
     "unregister the application (internal/hidden)"},
    {Opt::SetSchedule, "set-schedule", Value::One, "<task-id>",
     "set an active schedule for the task with\n"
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
     {"file", "F", "file-format", "use-name", "N"}},
    {Opt::GetSchedule, "get-schedule", Value::One, "<task-id>",
     "get an active schedule for the task with\n"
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
     {"file", "F", "file-format", "use-name", "N"}},
    {Opt::DelSchedule, "del-schedule", Value::One, "<task-id>",
     "restore default schedule for the task with a\n"
     "specified ID. Options:\n"
     "--%1%,-%2% use task name instead of task-id",
     {"use-name", "N"}},
    {Opt::ShowSchedule, "show-schedule", Value::One, "<type>",
     "show schedule events specified by query options. Option <type> can take values Time, Startup or BaseReload. Options:\n"
     "--%1% <date>\n"
     "        optional start date in format:\n"
     "        [YYYY-MM-DD] [HH24:MI:SS]\n"
     "--%2% <date>\n"
     "        optional finish date in format:\n"
     "        [YYYY-MM-DD] [HH24:MI:SS]\n"
     "--%3% <task-id>\n"
     "        optional task id\n"
     "--%4%,-%5% use task name instead of task-id",
     {"from", "to", "task-id", "use-name", "N"}},
    {Opt::TaskAndSettings, "task-and-settings,T", Value::None, "",
     "select the Task and settings manager command subset (selected by default if none of the component prefixes is specified)"},
    {Opt::ScanFile, "scan-file", Value::Files, "<one or more files>",
     "scan specified files or folders for viruses.\n"
     "Options:\n"
     "--%1% <action> (should be placed before\n"
     "        --scan-file command)\n"
     "        Optional action for a threat,\n"
     "        if found.\n"
     "        Possible values:\n"
     "            Cure, Remove, Recommended,\n"
     "            Quarantine, Skip\n"
     "        'Skip' is default action.",
     {"action"}},
    {Opt::CreateTask, "create-task,C", Value::One, "<name>",
     "create a task with this name.\n"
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
     {"use-task-type", "file", "F", "file-format"}},
    {Opt::DeleteTask, "delete-task,D", Value::One, "<task-id>",
     "delete the task with ID. Options:\n"
     "--%1%,-%2% use task name instead\n"
     "        of task-id",
     {"use-name", "N"}},
    {Opt::SetSettings, "set-settings", Value::One, "<task-id>",
     "set settings for the task with ID.\n"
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
     {"file", "F", "file-format", "use-name", "N"}},
    {Opt::GetSettings, "get-settings", Value::One, "<task-id>",
     "get settings for the task with ID.\n"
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
     {"file", "F", "file-format", "use-name", "N"}},
    {Opt::SetAppSettings, "set-app-settings", Value::None, "",
     "set the general application settings.\n"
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
     {"file", "F", "file-format"}},
    {Opt::GetAppSettings, "get-app-settings", Value::None, "",
     "get the general application settings.\n"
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
     {"file", "F", "file-format"}},
    {Opt::ImportSettings, "import-settings", Value::None, "",
     "Import all application settings from the single XML file.\n"
     "Options:\n"
     "--%1%,-%2% <file>\n"
     "        load settings from this file",
     {"file", "F"}},
    {Opt::ExportSettings, "export-settings", Value::None, "",
     "Export all application settings to the single XML file.\n"
     "Options:\n"
     "--%1%,-%2% <file>\n"
     "        save settings to this file",
     {"file", "F"}},
    {Opt::RollbackAvBases, "rollback-av-bases,R", Value::None, "",
     "rollback databases"},
    {Opt::StartTask, "start-task", Value::One, "<task-id>",
     "start the task with ID. Options:\n"
     "--%1%,-%2% run and wait for events\n"
     "--%3%,-%4% <file>\n"
     "        You can save the events to\n"
     "        this file (instead of outputting them\n"
     "        to the console)\n"
     "--%5% show task progress (applicable for\n"
     "        on-demand scan and update task types)\n"
     "--%6%,-%7% use task name instead\n"
     "        of task-id",
     {"wait-events", "W", "file", "F", "progress", "use-name", "N"}},
    {Opt::StopTask, "stop-task", Value::One, "<task-id>",
     "stop the task with ID. Options:\n"
     "--%1%,-%2% use task name instead\n"
     "        of task-id",
     {"use-name", "N"}},
    {Opt::SuspendTask, "suspend-task", Value::One, "<task-id>",
     "suspend the task with ID. Options:\n"
     "--%1%,-%2% use task name instead\n"
     "        of task-id",
     {"use-name", "N"}},
    {Opt::ResumeTask, "resume-task", Value::One, "<task-id>",
     "resume the task with ID. Options:\n"
     "--%1%,-%2% use task name instead\n"
     "        of task-id",
     {"use-name", "N"}},
    {Opt::GetTaskList, "get-task-list", Value::None, "",
     "get the task list"},
    {Opt::GetTaskState, "get-task-state", Value::One, "<task-id>",
     "get the state of the task with ID. Options:\n"
     "--%1%,-%2% use task name instead\n"
     "        of task-id",
     {"use-name", "N"}},
    {Opt::Progress, "progress", Value::One, "<task-id>",
     "show progress of specified task (applicable for on-demand scan and update task types). Options:\n"
     "--%1%,-%2% use task name instead\n"
     "        of task-id",
     {"use-name", "N"}},
    {Opt::QuarantineBackup, "quarantine-backup,Q", Value::None, "",
     "select the Quarantine/backup command subset"},
    {Opt::AddObject, "add-object", Value::Files, "<one or more files>",
     "add files to quarantine"},
    {Opt::GetOne, "get-one", Value::One, "<object-id>",
     "get information about the object with a specified ID from quarantine/backup.\n"
     "Options:\n"
     "--%1% output more detailed info",
     {"detailed"}},
    {Opt::QuarantineQuery, "query", Value::Optional, "<filter>",
     "get information about objects in quarantine/backup by a specified filter.\n"
     "Options:\n"
     "--%1% <number>\n"
     "        the maximum number of objects\n"
     "        retrieved with single query\n"
     "--%2% <number>\n"
     "        starting item\n"
     "--%3% output more detailed info",
     {"limit", "offset", "detailed"}},
    {Opt::QuarantineRemove, "remove", Value::One, "<object-id>",
     "delete the object with a specified ID from quarantine/backup"},
    {Opt::QuarantineGetStat, "get-stat", Value::None, "",
     "get the quarantine/backup statistics by a specified filter.\n"
     "Options:\n"
     "--%1% <filter>\n"
     "        logical expression to use as\n"
     "        a filter for quarantine/backup\n"
     "        objects",
     {"query"}},
    {Opt::Restore, "restore", Value::One, "<object-id>",
     "restore an object from quarantine/backup\n"
     "--%1%,-%2% <file>\n"
     "        optional filename to restore to",
     {"file", "F"}},
    {Opt::Export, "export", Value::One, "<folder>",
     "export objects from quarantine/backup to a specified directory by filter.\n"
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
     {"query", "limit", "offset"}},
    {Opt::Import, "import", Value::One, "<folder>",
     "import files from a specified directory\n"
     "to quarantine/backup"},
    {Opt::MassRemove, "mass-remove", Value::None, "",
     "delete files from quarantine/backup by\n"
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
     {"query", "limit", "offset"}},
    {Opt::Statistics, "statistics,S", Value::None, "",
     "select the Statistics command subset."},
    {Opt::AppInfo, "app-info", Value::None, "",
     "get the application info.\n"
     "Options:\n"
     "--%1% <file>\n"
     "        export the report to a specified file\n"
     "--%2% <format>\n"
     "        optional report format: HTML or CSV (by\n"
     "        default, the format is defined through\n"
     "        the file extension)",
     {"export-report", "report-type"}},
    {Opt::StatisticsGetStat, "get-stat", Value::One, "<task-type>",
     "get the statistics of a selected component (Application, Quarantine, OAS, ODS, Backup, Update).\n"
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
     {"from", "to", "task-id", "use-name", "N", "export-report", "report-type"}},
    {Opt::TopViruses, "top-viruses", Value::One, "<number>",
     "get the number of top viruses for a specified time period.\n"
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
     {"from", "to", "export-report", "report-type"}},
    {Opt::CleanStat, "clean-stat", Value::None, "",
     "clean statistics data"},
    {Opt::EventLog, "event-log,E", Value::None, "",
     "select the Log command subset."},
    {Opt::Period, "period", Value::None, "",
     "get the coverage period for events database\n"
     "Options:\n"
     "--%1% <database-file>\n"
     "        the optional events database file",
     {"db"}},
    {Opt::Count, "count", Value::Optional, "<filter>",
     "get the number of events matching a specified filter.\n"
     "Options:\n"
     "--%1% <database-file>\n"
     "        the optional events database file",
     {"db"}},
    {Opt::EventLogQuery, "query", Value::Optional, "<filter>",
     "get the application events by a specified filter.\n"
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
     {"limit", "offset", "file", "F", "file-format", "db"}},
    {Opt::EventLogRemove, "remove", Value::One, "<filter>",
     "delete the application events by a specified filter.\n"
     "Options:\n"
     "--%1% <database-file>\n"
     "        the optional events database file",
     {"db"}},
    {Opt::Rotate, "rotate", Value::None, "",
     "rotate Log"},
    {Opt::File, "file,F", Value::One, "<file>",
     "file used to input/output data"},
    {Opt::UsePath, "use-path", Value::One, "<path>",
     "use this path"},
    {Opt::UseParams, "use-params", Value::Each, "<params>",
     "use this params"},
    {Opt::UseEnv, "use-env", Value::Each, "<env>",
     "use this environment variables"},
    {Opt::UseTaskType, "use-task-type", Value::One, "<task-type>",
     "use this task type, allowed:\n"
     "ODS, OAS, Update, EventManager, Quarantine, ..."},
    {Opt::FileFormat, "file-format", Value::One, "<format>",
     "optional file format: XML, INI (may be detected by file extension)"},
    {Opt::QueryFilter, "query", Value::Optional, "<filter>",
     "query filter"},
    {Opt::MassRemoveQuery, "query", Value::One, "<filter>",
     "query filter"},
    {Opt::Limit, "limit", Value::One, "<number>",
     "query limit"},
    {Opt::Offset, "offset", Value::One, "<number>",
     "query offset"},
    {Opt::From, "from", Value::One, "<date>",
     "start date"},
    {Opt::To, "to", Value::One, "<date>",
     "finish date"},
    {Opt::TaskId, "task-id", Value::One, "<task-id>",
     "optional task identifier (used with ODS statistic type)"},
    {Opt::ExportReport, "export-report", Value::One, "<file>",
     "export report to specified file"},
    {Opt::ReportType, "report-type", Value::One, "<format>",
     "optional report type: HTML, CSV (may be detected by file extension)"},
    {Opt::Db, "db", Value::One, "<database-file>",
     "event database filename"},
    {Opt::Detailed, "detailed", Value::None, "",
     "output more information"},
    {Opt::ShowProgress, "progress", Value::None, "",
     "show task progress"},
    {Opt::Action, "action", Value::One, "<action>",
     "scan action"},
    {Opt::UseName, "use-name,N", Value::None, "",
     "use task name instead of task id to identify task"},
};

// Ties the order of kDeclared to the values of Opt, which the lookups use as plain indexes. Were
// the entries StartApp and RestartApp swapped, index 3 would hold position 4 and the check would
// fail. Without it, looking up one of the two would quietly give the names and help of the other.
constexpr bool InTableOrder() {
  // The loop alone would not notice a missing last entry, since the others would still stand at
  // their own index.
  if (std::size(kDeclared) != CmdlineOptions::kEntries) return false;
  for (std::size_t i = 0; i < std::size(kDeclared); ++i) {
    if (static_cast<std::size_t>(kDeclared[i].position) != i) return false;
  }
  return true;
}
// A new option therefore needs its Opt value, its row at the same place in kDeclared and a
// kEntries that agrees, or the build stops here.
static_assert(InTableOrder(), "an entry is missing, repeated or out of place");

// OptionNames reads a long name and an optional letter; the library would
// read anything else (several long names, a name ending in '*') otherwise.
constexpr bool NamesAreSimple() {
  for (const Declared& entry : kDeclared) {
    const std::string_view names = entry.names;
    const std::size_t comma = names.find(',');
    // A comma at 0 would mean a letter without a long name, as in ",H".
    if (comma == 0 || names.find('*') != std::string_view::npos) return false;
    // The comma has to be the last character but one. In "help,H" it stands at 4, and 4 + 2 is the
    // size, 6; "a,b,c" gives 1 + 2 against 5 and is refused. Names without a comma must be let
    // through first, because npos + 2 wraps round to 1 and would refuse a plain "debug".
    if (comma != std::string_view::npos && comma + 2 != names.size()) return false;
  }
  return true;
}
static_assert(NamesAreSimple(), "an entry's names are not a long name and an optional letter");

template <std::size_t... Position>
constexpr std::array<OptionNames, sizeof...(Position)> NamesOf(
    std::index_sequence<Position...>) {
  // The pack expands to 0, 1, 2 and so on up to kEntries - 1, so the names at an index come from
  // the entry at that same index. Giving all elements in one go means that no OptionNames has to
  // exist empty and be filled in later.
  return {OptionNames(kDeclared[Position].names)...};
}
// Being constexpr, the array is ready before any code runs, so Names needs no lock and works even
// when called while other globals are being constructed.
constexpr auto kNames = NamesOf(std::make_index_sequence<CmdlineOptions::kEntries>());

// Returns a new object that the caller owns; operator[] hands it to its slot at once. In each case
// the library gets the names as declared, such as "help,H", and the finished help text. The cases
// differ in the value that the option takes.
po::option_description* Build(const Declared& entry) {
  // Only the first slot is looked at, so a text with directives must have its arguments from slot
  // 0 on. A text without arguments skips Format and is used as it stands.
  const std::string text =
      entry.args[0] == nullptr ? std::string(entry.text) : Format(entry.text, entry.args);
  // There is no default branch, so a compiler that warns about unhandled enumerators points here
  // when Value grows.
  switch (entry.value) {
    case Value::None:
      // A switch has no value to read; whether it was given shows in count() on the parsed values.
      return po::create_option(entry.names, text);
    case Value::One:
      return po::create_option<std::string>(entry.names, text, entry.value_name);
    case Value::Optional:
      // Unlike with One, the value may be left out: in "--query --limit 3" the query becomes the
      // empty text, and --limit is read as the next option instead of being taken as the filter.
      return po::create_option_implicit<std::string>(entry.names, text, entry.value_name);
    case Value::Each:
      // The vector gathers one value from each occurrence: "--use-params a --use-params b" gives
      // {"a", "b"}.
      return po::create_option<std::vector<std::string>>(entry.names, text, entry.value_name);
    case Value::Files:
      // multitoken() lets a single occurrence take several tokens, which sets this apart from Each
      // although the value type is the same. named_value wraps the typed value to go with the
      // placeholder value_name. The shared_ptr owns the typed value, and the new
      // option_description takes over the wrapper, so nothing has to be freed here.
      return new po::option_description(
          entry.names,
          new po::named_value(std::shared_ptr<const po::value_semantic>(
                                  po::value<std::vector<std::string>>()->multitoken()),
                              entry.value_name),
          text.c_str());
  }
  // Reached only by a value that none of the cases above names.
  assert(false && "an entry of no kind");
  return nullptr;
}

}  // namespace

// `name` is a long name without its dashes or a letter with one dash: "help" or "-H". A full match
// is looked for before an approximate one. For "file" the entry "file,F" answers with a full
// match, while "file-format" answers with an approximate one if abbreviations are allowed, so a
// caller can tell the exact entry from the longer one. Upper and lower case differ.
po::option_description::match_result OptionNames::Match(std::string_view name,
                                                        bool approximate) const {
  if (name == long_name_) return po::option_description::full_match;
  // The library keeps a missing letter as the empty short name, which the
  // empty name then equals.
  if (short_name_ == '\0' ? name.empty()
                          : name.size() == 2 && name[0] == '-' && name[1] == short_name_) {
    // A letter has to be the whole word: "-H" matches 'H', but "-Hx" has three characters and does
    // not.
    return po::option_description::full_match;
  }
  // substr stops at the end of the long name, so a longer word can't match: "helper" is compared
  // with "help". The empty name begins every long name. An entry with a letter therefore gives it
  // an approximate match here, where an entry without a letter has already given a full one above.
  if (approximate && long_name_.substr(0, name.size()) == name) {
    return po::option_description::approximate_match;
  }
  return po::option_description::no_match;
}

const CmdlineOptions& CmdlineOptions::Instance() {
  // Constructed on the first call, and only once even if several threads arrive together, as the
  // language guarantees for a local static. The descriptions built later are thus shared by the
  // whole program.
  static const CmdlineOptions table;
  return table;
}

// Builds on demand, so a run pays only for the options it looks at. The method is const to its
// callers although it fills slots, which is why the test and the fill both happen under mutex_.
// Callers read the returned reference after the lock is released; they can, because a filled slot
// is not assigned again here.
const CmdlineOptions::Entry& CmdlineOptions::operator[](std::size_t position) const {
  assert(position < kEntries && "no such entry");
  // Building an entry calls nothing that comes back here.
  CommonFiles::MutexLock lock(mutex_);
  Entry& entry = entries_[position];
  // Build finishes before reset takes over its result, so if it throws, the slot stays empty and
  // the next request for this position tries again.
  if (!entry) entry.reset(Build(kDeclared[position]));
  return entry;
}

// Uses the Opt value directly as an index, which is right only because InTableOrder holds. It
// touches neither mutex_ nor entries_, so words can be tested against an option whose description
// was never built.
const OptionNames& CmdlineOptions::Names(Opt entry) {
  return kNames[static_cast<std::size_t>(entry)];
}
