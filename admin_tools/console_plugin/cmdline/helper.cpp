/*
 * Answers requests for help and the empty command line, and tells the caller through Handle's
 * result whether the line has been dealt with. Handle first decides whether help is asked for at
 * all; then it tries help for the commands named on the line, and failing that prints the groups
 * of the component whose prefix is given, or the full list. Group contents come from the option
 * table, and their text is built in memory before it is written. More than one component prefix
 * ends in an application_error instead of a printout.
 */
#include "admin_tools/console_plugin/cmdline/helper.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <vector>
#include <iostream>
#include <string>
#include <string_view>

#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/cmdline/cmdline_options.h"
#include "admin_tools/console_plugin/cmdline/help_layout.h"

namespace po = boost::program_options;

namespace {

// Width of every printed group.
constexpr unsigned kLineLength = 80;

// The help is gathered in memory (help_layout.h) and written in one piece.
void WriteAtOnce(const std::string& text) {
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A printed group: its title and its entries of the table.
struct Group {
  const char* title;
  std::vector<Opt> entries;
};

// Entries are printed in the order the group lists them; the descriptions are the table's own, so
// a changed option text shows up here without further edits.
void AppendGroup(std::string& text, const Group& group) {
  const CmdlineOptions& table = CmdlineOptions::Instance();
  HelpOptions options;
  for (Opt entry : group.entries) options.push_back(table[entry]);
  AppendHelpGroup(text, group.title, options, kLineLength);
}

// The printed groups.
enum class Section {
  AdminOptions, UserOptions, Utility, General, Supervisor, Schedule, Task, Quarantine,
  EventManager, Statistics, Log,
};

// The component prefix opens the groups whose commands need it, which is why Opt::TaskAndSettings
// stands in both Schedule and Task. Accompanying options such as Opt::File are in no group.
Group BuildSection(Section section) {
  switch (section) {
    case Section::AdminOptions:
      return Group{"Options", {Opt::AdminHelp}};
    case Section::UserOptions:
      return Group{"Options", {Opt::Help}};
    case Section::Utility:
      return Group{"Utility options", {Opt::Debug}};
    case Section::General:
      return Group{"General application commands", {Opt::StartApp, Opt::RestartApp, Opt::StopApp}};
    case Section::Supervisor:
      return Group{"Supervisor commands", {Opt::RegisterApp, Opt::UnregisterApp}};
    case Section::Schedule:
      return Group{"Schedule commands", {Opt::TaskAndSettings, Opt::GetSchedule, Opt::SetSchedule,
                                         Opt::DelSchedule, Opt::ShowSchedule}};
    case Section::Task:
      return Group{"Task and settings manager commands",
                   {Opt::TaskAndSettings, Opt::ScanFile, Opt::CreateTask, Opt::DeleteTask,
                    Opt::SetSettings, Opt::GetSettings, Opt::SetAppSettings, Opt::GetAppSettings,
                    Opt::ImportSettings, Opt::ExportSettings, Opt::RollbackAvBases,
                    Opt::StartTask, Opt::StopTask, Opt::SuspendTask, Opt::ResumeTask,
                    Opt::GetTaskList, Opt::GetTaskState, Opt::Progress}};
    case Section::Quarantine:
      return Group{"Quarantine/backup commands",
                   {Opt::QuarantineBackup, Opt::AddObject, Opt::GetOne, Opt::QuarantineQuery,
                    Opt::QuarantineRemove, Opt::QuarantineGetStat, Opt::Restore, Opt::Export,
                    Opt::Import, Opt::MassRemove}};
    case Section::EventManager:
      return Group{"EventManager commands", {Opt::WaitEvents}};
    case Section::Statistics:
      return Group{"Statistics commands", {Opt::Statistics, Opt::AppInfo, Opt::StatisticsGetStat,
                                           Opt::TopViruses, Opt::CleanStat}};
    case Section::Log:
      return Group{"Log commands", {Opt::EventLog, Opt::Period, Opt::Count, Opt::EventLogQuery,
                                    Opt::EventLogRemove, Opt::Rotate}};
  }
  // The switch covers the whole enumeration and has no default, so a compiler can warn when a new
  // Section lacks a case. With asserts off such a section would print as an empty group.
  assert(false && "a section of no group");
  return Group{"", {}};
}

}  // namespace

HelpHandler::HelpHandler(const std::vector<CommandDesc>& modules) : modules_(modules) {}

bool HelpHandler::Handle(int argc, const char* const argv[]) const {
  // The program name alone counts as handled, so the message goes to the error stream and the
  // caller has nothing left to parse.
  if (argc == 1) {
    std::cerr << "Empty command line. Run --help to view the command list." << std::endl;
    return true;
  }

  bool requested = false;
  // The first decisive token wins. With --help before the hungry option help is printed; with
  // --help after it the word is one of that option's values, and the line is left to the parser.
  for (int i = 0; i < argc && !requested; ++i) {
    const std::string token = argv[i];
    if (token == "--help" || token == "-H" || token == "--admin-help") {
      requested = true;
    } else if (token.size() > 2 && token.compare(0, 2, "--") == 0) {
      // After a hungry option every token is one of its values.
      for (const CommandDesc& desc : modules_) {
        if (!desc.Hungry().empty() && token.compare(2, std::string::npos, desc.Hungry()) == 0) {
          return false;
        }
      }
    }
  }
  if (!requested) return false;

  if (PrintCommandHelp(argc, argv)) return true;

  // --admin-help gives the administrator's layout when it stands alone; if --help or -H is on the
  // line too, the user's layout is printed.
  bool user = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-H") == 0) user = true;
  }
  PrintLayout(ParseModuleSelector(argc, argv), !user);
  return true;
}

// Prints one block per matching pair of shape and argument, in module-list order, so a beginning
// shared by several commands yields the help of each. Returns false when nothing matched, and
// Handle then falls back to the general layout.
bool HelpHandler::PrintCommandHelp(int argc, const char* const argv[]) const {
  bool printed = false;
  for (const CommandDesc& desc : modules_) {
    const CommandDesc::Option& main_option = desc.Options().front();
    // The library's approximate match: the option's short form or a
    // beginning of its long name.
    auto names = [&](std::string_view text) {
      return main_option.Match(text, true) != po::option_description::no_match;
    };
    for (int i = 1; i < argc; ++i) {
      const std::string_view argument = argv[i];
      // find_first_not_of gives npos for an argument made of dashes alone; the clamp turns that
      // into an empty `rest`, where substr would otherwise throw.
      const std::string_view rest =
          argument.substr(std::min(argument.find_first_not_of('-'), argument.size()));
      // The argument is tried as written, for a short form with its dash, and then without leading
      // dashes, for a long name: "--abc" is looked up as "abc". An empty `rest` is not looked up,
      // as it would be a beginning of any name.
      if (!names(argument) && (rest.empty() || !names(rest))) continue;
      HelpOptions options;
      if (CmdlineOptions::Entry prefix = selector_prefix(desc.Module())) options.push_back(prefix);
      options.push_back(main_option.Description());
      std::string text;
      AppendHelpGroup(text, "Command " + desc.Name() + " help", options, kLineLength);
      text += '\n';
      WriteAtOnce(text);
      printed = true;
    }
  }
  std::cout.flush();
  return printed;
}

// `admin` matters for the task component and for the full list: it swaps the Options group and
// adds Utility, and in the full list Supervisor as well. The other three components print the same
// groups either way.
void HelpHandler::PrintLayout(ArgParser::Selector module, bool admin) {
  using S = Section;
  std::vector<Section> layout;
  switch (module) {
    case ArgParser::TaskAndSettings:
      if (admin) {
        layout = {S::AdminOptions, S::Utility, S::Schedule, S::Task};
      } else {
        layout = {S::UserOptions, S::Schedule, S::Task};
      }
      break;
    case ArgParser::QuarantineBackup:
      layout = {S::UserOptions, S::Quarantine};
      break;
    case ArgParser::Statistics:
      layout = {S::UserOptions, S::Statistics};
      break;
    case ArgParser::EventLog:
      layout = {S::UserOptions, S::Log};
      break;
    default:
      if (admin) {
        layout = {S::AdminOptions, S::Utility,      S::Supervisor, S::General,    S::Schedule,
                  S::EventManager, S::Task,         S::Quarantine, S::Statistics, S::Log};
      } else {
        layout = {S::UserOptions, S::General,    S::Schedule,   S::EventManager,
                  S::Task,        S::Quarantine, S::Statistics, S::Log};
      }
      break;
  }
  std::string text;
  for (Section section : layout) {
    AppendGroup(text, BuildSection(section));
    text += '\n';
  }
  WriteAtOnce(text);
  std::cout.flush();
}

ArgParser::Selector HelpHandler::ParseModuleSelector(int argc, const char* const argv[]) {
  po::options_description selectors("Selectors", kLineLength);
  const CmdlineOptions& table = CmdlineOptions::Instance();
  for (Opt entry : {Opt::TaskAndSettings, Opt::QuarantineBackup, Opt::Statistics, Opt::EventLog})
    selectors.add(table[entry]);
  po::variables_map found;
  // The parser knows just the four prefixes here, so allow_unregistered is what lets --help and
  // the rest of the line pass without an error.
  po::store(po::command_line_parser(argc, argv).options(selectors).allow_unregistered().run(),
            found);
  po::notify(found);

  if (found.size() >= 2) {
    std::string message = "The specified command contains more than one component prefix: ";
    const char* separator = "--";
    // The map yields names in sorted order and without dashes, hence the changing separator: two
    // prefixes read "--event-log, --statistics".
    for (const auto& entry : found) {
      message += separator + entry.first;
      separator = ", --";
    }
    message += ". You can specify only one component prefix.";
    throw application_error(message, APP_ERROR_CONTEXT());
  }
  // At most one prefix is left at this point, so the order of these tests does not matter. The
  // strings have to equal the long names in the option table.
  if (found.count("task-and-settings")) return ArgParser::TaskAndSettings;
  if (found.count("quarantine-backup")) return ArgParser::QuarantineBackup;
  if (found.count("statistics")) return ArgParser::Statistics;
  if (found.count("event-log")) return ArgParser::EventLog;
  return ArgParser::NoModule;
}
