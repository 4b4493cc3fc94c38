// The command line of halvgard-svctl: one run, at most one command.
//
//   Options:              --help, --use-app-info <file> (default
//                         /var/opt/brimvault/apps/1415)
//   Supervisor options:   --start-supervisor, --stop-supervisor, --supervisor-status
//   Application options:  --register-app, --unregister-app, --use-path <path>,
//                         --use-params <text> (repeatable), --use-env <text>
//                         (repeatable), --use-app-id <int>, --get-app-info,
//                         --get-app-list, --start-app, --stop-app
//
// Long options only; a value follows as the next argument or after "=", and a
// name may be shortened to an unambiguous prefix. The first command of the
// order above (supervisor-status first) decides.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Loom {
namespace Supervisor {

// What a command line asks for.
struct SvctlCommandLine {
  bool help = false;
  std::string app_info_path;
  // The deciding command's option name, empty for none.
  std::string command;
  std::optional<std::string> path;
  std::vector<std::string> params;
  std::vector<std::string> env;
  std::optional<int> app_id;
};

// The help text: the three option groups under their captions.
std::string SvctlHelpText();

// Parses `args` (without the program name). Throws the option library's
// error (boost::program_options::error) for an unknown option, a missing or
// malformed value, an option given twice that takes one value, or a word
// that is neither an option nor an option's value ("unexpected word
// '<word>'").
SvctlCommandLine ParseSvctlCommandLine(const std::vector<std::string>& args);

// The whole run: reads the application information file and the supervisor's
// configuration, runs the command, returns the exit status (SvctlStatus).
// Output that standard output did not take fails a command that succeeded:
// "Couldn't write to the standard output." on standard error and the
// command's own failure status.
int svctl_main(int argc, const char* const* argv);

}  // namespace Supervisor
}  // namespace Loom
