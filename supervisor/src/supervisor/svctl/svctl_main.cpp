/*
 * Turns an argument vector into at most one supervisor command and an exit status. Arguments are
 * parsed against a single option description, which also produces the help text. The run then
 * reads the application information file, uses it to find and read the supervisor's configuration,
 * checks that the command has its operands, and only then dispatches. Each stage needs the result
 * of the one before and ends the run with its own status on failure. The outermost function adds a
 * last check that standard output took what was written.
 */
#include "supervisor/src/supervisor/svctl/svctl_main.h"

#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>

#include "common_files/conv.h"
#include "common_files/exception.h"
#include "common_files/ipc/interruption.h"
#include "libnet/request_deadline.h"
#include "supervisor/src/supervisor/config/supervisor_config.h"
#include "supervisor/src/supervisor/svctl/cmd_conf.h"
#include "supervisor/src/supervisor/svctl/svctl_commands.h"

namespace Loom {
namespace Supervisor {

namespace {

namespace po = boost::program_options;

constexpr unsigned kLineWidth = 80;

// Commands in the order in which they are recognised.
const char* const kCommands[] = {
    "supervisor-status", "start-supervisor", "stop-supervisor", "register-app", "unregister-app",
    "get-app-info",      "get-app-list",     "start-app",       "stop-app",
};

// A new command needs more than an entry here. Without one in kCommands it parses but leaves the
// command empty, so the run ends with Ok and does nothing. It also needs a row in FailureStatus, a
// branch in RunLine and, if it takes an id, a place in `needs_id`.
po::options_description BuildOptions() {
  po::options_description general("Options", kLineWidth);
  general.add_options()
      ("help", "output this message")
      ("use-app-info", po::value<std::string>()->default_value(kDefaultAppInfoPath),
       "use this appinfo file");
  po::options_description supervisor("Supervisor options", kLineWidth);
  supervisor.add_options()
      ("start-supervisor", "start supervisor service")
      ("stop-supervisor", "stop supervisor service")
      ("supervisor-status", "supervisor service status");
  po::options_description application("Application options", kLineWidth);
  application.add_options()
      ("register-app", "register application")
      ("unregister-app", "unregister application")
      ("use-path", po::value<std::string>(), "use this path")
      ("use-params", po::value<std::vector<std::string>>()->composing(),
       "use this command line options")
      ("use-env", po::value<std::vector<std::string>>()->composing(),
       "use this environment variables")
      ("use-app-id", po::value<int>(), "use this application id")
      ("get-app-info", "get application information")
      ("get-app-list", "get application list")
      ("start-app", "start application")
      ("stop-app", "stop application");
  po::options_description all(kLineWidth);
  // add() copies each group, so the local descriptions may go out of scope when this returns.
  all.add(general).add(supervisor).add(application);
  return all;
}

void PrintUsageError(const std::string& option) {
  std::cerr << "invalid option usage " << option << std::endl;
}

}  // namespace

std::string SvctlHelpText() {
  std::ostringstream text;
  text << BuildOptions();
  return text.str();
}

SvctlCommandLine ParseSvctlCommandLine(const std::vector<std::string>& args) {
  const po::options_description options = BuildOptions();
  po::variables_map values;
  // Shortened names are resolved here and stored under the full name: "--start-a" becomes
  // "start-app", so the lookups below need only full names.
  const po::parsed_options parsed = po::command_line_parser(args).options(options).run();
  // The tool takes no word that is not an option or an option's value: a
  // stray one is a mistake, never something to ignore.
  for (const std::string& word : po::collect_unrecognized(parsed.options, po::include_positional))
    throw po::error("unexpected word '" + word + "'");
  // Values are converted here, so a malformed number or a repeated single-value option throws at
  // this point, after stray words have been reported.
  po::store(parsed, values);
  po::notify(values);

  SvctlCommandLine line;
  line.help = values.count("help") != 0;
  // Read without a count() check because the option has a default. The other valued options have
  // none, and as<>() on an absent one would throw.
  line.app_info_path = values["use-app-info"].as<std::string>();
  // The order of kCommands decides, not the order typed: "--stop-supervisor --supervisor-status"
  // yields supervisor-status, and the other is dropped without a message.
  for (const char* command : kCommands)
    if (values.count(command)) {
      line.command = command;
      break;
    }
  // Left unset when absent, so RunLine can tell a missing operand from an empty path or an id of
  // 0.
  if (values.count("use-path")) line.path = values["use-path"].as<std::string>();
  // Repeats accumulate in the order typed: "--use-params a --use-env X=1 --use-params b" gives
  // params {a, b} and env {X=1}.
  if (values.count("use-params"))
    line.params = values["use-params"].as<std::vector<std::string>>();
  if (values.count("use-env")) line.env = values["use-env"].as<std::vector<std::string>>();
  if (values.count("use-app-id")) line.app_id = values["use-app-id"].as<int>();
  return line;
}

namespace {

// The status a command ends with when it failed.
int FailureStatus(const std::string& command) {
  static const std::map<std::string, int> failures = {
      {"supervisor-status", SvctlStatus::NotAnswering},
      {"start-supervisor", SvctlStatus::StartFailed},
      {"stop-supervisor", SvctlStatus::StopFailed},
      {"register-app", SvctlStatus::RegisterFailed},
      {"unregister-app", SvctlStatus::UnregisterFailed},
      {"get-app-info", SvctlStatus::AppInfoFailed},
      {"get-app-list", SvctlStatus::AppListFailed},
      {"start-app", SvctlStatus::StartAppFailed},
      {"stop-app", SvctlStatus::StopAppFailed},
  };
  const auto found = failures.find(command);
  // An empty command, as left by a run that had none, also falls back to Usage.
  return found == failures.end() ? SvctlStatus::Usage : found->second;
}

// The run without the check of its output; `asked` is set to the deciding
// command once the line is understood.
int RunLine(int argc, const char* const* argv, std::string& asked) {
  // Covers argc 0 as well, for which the range argv + 1 to argv + argc below would run backwards.
  if (argc <= 1) {
    std::cerr << "Empty command line. Run --help to view the command list." << std::endl;
    return SvctlStatus::Usage;
  }
  SvctlCommandLine line;
  try {
    line = ParseSvctlCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << e.what() << ". Run --help to view the command list." << std::endl;
    return SvctlStatus::Usage;
  }
  // Help wins over any command and is handled before either file is read, so it works where both
  // are missing. It still ends with the Usage status.
  if (line.help) {
    std::cout << SvctlHelpText() << "\n";
    return SvctlStatus::Usage;
  }

  // Declared outside the try block because the paths it holds are needed until the command is
  // dispatched.
  std::unique_ptr<CmdConf> conf;
  try {
    conf = std::make_unique<CmdConf>(line.app_info_path);
  } catch (const CommonFiles::Exception& e) {
    // Every command needs the file's values: nothing more can be done.
    std::cerr << line.app_info_path << " parsing error : " << e.Description() << std::endl;
    // What was wrong with it, on a line of its own after the usual one.
    if (const auto* unreadable = dynamic_cast<const AppInfoUnreadable*>(&e))
      std::cerr << line.app_info_path << ": " << unreadable->Why() << std::endl;
    return SvctlStatus::AppInfoUnreadable;
  }
  const CommonFiles::conv::ConvertWString narrow;
  const std::string config_path = narrow(conf->GetSupervisorConfig());
  auto config = std::make_shared<SupervisorConfig>();
  try {
    ReadSupervisorConfig(*config, config_path);
  } catch (const std::exception& e) {
    std::cerr << "Error reading config " << e.what() << std::endl;
    return SvctlStatus::ConfigUnreadable;
  }

  const std::string& command = line.command;
  // The earlier returns leave `asked` empty, which does no harm: they all carry a failure status,
  // and svctl_main looks the command up only for Ok.
  asked = command;
  const bool needs_id = command == "unregister-app" || command == "get-app-info" ||
                        command == "start-app" || command == "stop-app";
  // The dereferences of `line.path` and `line.app_id` in the dispatch below rely on this check. It
  // comes after both files are read, so an unreadable information file is reported ahead of a
  // missing operand.
  if ((command == "register-app" && (!line.path || !line.app_id)) || (needs_id && !line.app_id)) {
    PrintUsageError(command);
    return SvctlStatus::Usage;
  }

  if (command.empty()) return SvctlStatus::Ok;
  const SvctlTarget target{narrow(conf->GetSupervisorPath()), config,
                           narrow(conf->GetSocketsFolder())};
  // Every wait of the command ends at once on Ctrl-C (and the other stop
  // signals), with the command's message and failure status.
  std::optional<CommonFiles::Ipc::ScopedInterruption> interruption;
  try {
    // Built inside the optional so that a failure is caught here while the object itself lives
    // until the function returns, covering the whole command.
    interruption.emplace();
  } catch (const CommonFiles::Exception& e) {
    std::cerr << e.Description() << std::endl;
    return FailureStatus(command);
  }
  const Net::ScopedPatience waits(nullptr, &CommonFiles::Ipc::ScopedInterruption::Flag());
  if (command == "supervisor-status") return supervisor_status(target);
  // When no supervisor answers, this replaces the process with the supervisor program, so it
  // returns only if one already answers or the start fails.
  if (command == "start-supervisor")
    return start_supervisor(config_path, line.app_info_path, target);
  if (command == "stop-supervisor") return stop_supervisor(target);
  if (command == "register-app")
    return register_app(*line.path, *line.app_id, line.params, line.env, target);
  if (command == "unregister-app") return unregister_app(*line.app_id, target);
  if (command == "get-app-info") return get_app_info(*line.app_id, target);
  if (command == "get-app-list") return get_app_list(target);
  if (command == "start-app") return start_app(*line.app_id, target);
  if (command == "stop-app") return stop_app(*line.app_id, target);
  // Not reached while every name in kCommands has a branch above; a name added there alone would
  // end here as a success that did nothing.
  return SvctlStatus::Ok;
}

}  // namespace

int svctl_main(int argc, const char* const* argv) {
  std::string command;
  int status = RunLine(argc, argv, command);
  // What the system did not take (a full disk, a closed pipe) fails a
  // command that had succeeded.
  std::cout.flush();
  if (std::cout.fail()) {
    std::cerr << "Couldn't write to the standard output." << std::endl;
    // Only Ok is replaced, so a more specific status stands: on a full disk get-app-list goes from
    // 0 to 158, while help keeps 150. The message is printed in both cases.
    if (status == SvctlStatus::Ok) status = FailureStatus(command);
  }
  return status;
}

}  // namespace Supervisor
}  // namespace Loom
