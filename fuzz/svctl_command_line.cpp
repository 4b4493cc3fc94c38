// The supervisor control tool's command line (one argument per line): any
// words are parsed or refused with the option library's error
// (boost::program_options::error, as ParseSvctlCommandLine documents), never
// crash; a parsed line names at most one known command.
#include "fuzz/fuzz_target.h"

#include <string>
#include <vector>

#include <boost/program_options/errors.hpp>

#include "supervisor/src/supervisor/svctl/svctl_main.h"

namespace fuzz::svctl_command_line {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      arguments.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (size != 0) arguments.push_back(current);

  Loom::Supervisor::SvctlCommandLine line;
  try {
    line = Loom::Supervisor::ParseSvctlCommandLine(arguments);
  } catch (const boost::program_options::error&) {
    return 0;  // reported as a usage error
  }
  static const char* const kKnown[] = {
      "",           "supervisor-status", "start-supervisor", "stop-supervisor",
      "register-app", "unregister-app",  "get-app-info",     "get-app-list",
      "start-app",  "stop-app"};
  bool known = false;
  for (const char* name : kKnown) known = known || line.command == name;
  Check(known, "a parsed line names an unknown command");
  return 0;
}

}  // namespace fuzz::svctl_command_line
