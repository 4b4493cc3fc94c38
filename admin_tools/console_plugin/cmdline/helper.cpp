#include "admin_tools/console_plugin/cmdline/helper.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <string>

#include <boost/format.hpp>
#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/cmdline/cmdline_options.h"

namespace po = boost::program_options;

namespace {

// Width of every printed group.
constexpr unsigned kLineLength = 80;

po::options_description Group(const char* title, std::initializer_list<std::size_t> positions) {
  po::options_description group(title, kLineLength);
  const CmdlineOptions& table = CmdlineOptions::Instance();
  for (std::size_t position : positions) group.add(table[position]);
  return group;
}

// The option library's approximate match: `text` is the option's short form
// or a beginning of its long name.
bool Names(const po::option_description& option, const std::string& text) {
  return option.match(text, true, false, false) != po::option_description::no_match;
}

}  // namespace

HelpHandler::HelpHandler(const std::vector<CommandDesc>& modules)
    : admin_options_(Group("Options", {cmdline_pos::kAdminHelp})),
      user_options_(Group("Options", {cmdline_pos::kHelp})),
      utility_(Group("Utility options", {cmdline_pos::kDebug})),
      general_(Group("General application commands", {3, 4, 5})),
      supervisor_(Group("Supervisor commands", {7, 8})),
      schedule_(Group("Schedule commands", {13, 10, 9, 11, 12})),
      task_(Group("Task and settings manager commands",
                  {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30})),
      quarantine_(Group("Quarantine/backup commands", {31, 32, 33, 34, 35, 36, 37, 38, 39, 40})),
      event_manager_(Group("EventManager commands", {6})),
      statistics_(Group("Statistics commands", {41, 42, 43, 44, 45})),
      log_(Group("Log commands", {46, 47, 48, 49, 50, 51})),
      modules_(modules) {}

bool HelpHandler::Handle(int argc, const char* const argv[]) {
  if (argc == 1) {
    std::cerr << "Empty command line. Run --help to view the command list." << std::endl;
    return true;
  }

  bool requested = false;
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

  bool user = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-H") == 0) user = true;
  }
  PrintLayout(ParseModuleSelector(argc, argv), !user);
  return true;
}

bool HelpHandler::PrintCommandHelp(int argc, const char* const argv[]) const {
  bool printed = false;
  for (const CommandDesc& desc : modules_) {
    const auto& main_option = desc.Options().options().front();
    for (int i = 1; i < argc; ++i) {
      const std::string argument = argv[i];
      const std::string rest =
          argument.substr(std::min(argument.find_first_not_of('-'), argument.size()));
      if (!Names(*main_option, argument) && (rest.empty() || !Names(*main_option, rest))) {
        continue;
      }
      po::options_description group(boost::str(boost::format("Command %1% help") % desc.Name()),
                                    kLineLength);
      if (CmdlineOptions::Entry prefix = selector_prefix(desc.Module())) group.add(prefix);
      group.add(main_option);
      std::cout << group << '\n';
      printed = true;
    }
  }
  std::cout.flush();
  return printed;
}

void HelpHandler::PrintLayout(ArgParser::Selector module, bool admin) const {
  std::vector<const po::options_description*> layout;
  switch (module) {
    case ArgParser::TaskAndSettings:
      if (admin) {
        layout = {&admin_options_, &utility_, &schedule_, &task_};
      } else {
        layout = {&user_options_, &schedule_, &task_};
      }
      break;
    case ArgParser::QuarantineBackup:
      layout = {&user_options_, &quarantine_};
      break;
    case ArgParser::Statistics:
      layout = {&user_options_, &statistics_};
      break;
    case ArgParser::EventLog:
      layout = {&user_options_, &log_};
      break;
    default:
      if (admin) {
        layout = {&admin_options_, &utility_, &supervisor_, &general_,    &schedule_,
                  &event_manager_, &task_,    &quarantine_, &statistics_, &log_};
      } else {
        layout = {&user_options_, &general_,    &schedule_,   &event_manager_,
                  &task_,         &quarantine_, &statistics_, &log_};
      }
      break;
  }
  for (const po::options_description* group : layout) std::cout << *group << '\n';
  std::cout.flush();
}

ArgParser::Selector HelpHandler::ParseModuleSelector(int argc, const char* const argv[]) {
  po::options_description selectors =
      Group("Selectors", {cmdline_pos::kTaskAndSettings, cmdline_pos::kQuarantineBackup,
                          cmdline_pos::kStatistics, cmdline_pos::kEventLog});
  po::variables_map found;
  po::store(po::command_line_parser(argc, argv).options(selectors).allow_unregistered().run(),
            found);
  po::notify(found);

  if (found.size() >= 2) {
    std::string message = "The specified command contains more than one component prefix: ";
    const char* separator = "--";
    for (const auto& entry : found) {
      message += separator + entry.first;
      separator = ", --";
    }
    message += ". You can specify only one component prefix.";
    throw application_error(message, APP_ERROR_CONTEXT());
  }
  if (found.count("task-and-settings")) return ArgParser::TaskAndSettings;
  if (found.count("quarantine-backup")) return ArgParser::QuarantineBackup;
  if (found.count("statistics")) return ArgParser::Statistics;
  if (found.count("event-log")) return ArgParser::EventLog;
  return ArgParser::NoModule;
}
