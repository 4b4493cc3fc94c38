#include "admin_tools/console_plugin/commands/run.h"

#include <signal.h>

#include <exception>
#include <iostream>

#include <boost/format.hpp>

#include "admin_tools/console_plugin/cmdline/arg_parser.h"
#include "admin_tools/console_plugin/commands/command_factory.h"
#include "common_files/control_escape.h"

namespace {

int ParseAndExecute(int argc, const char* const argv[]) {
  ArgParser parser;
  parser.ParseCommandLine(argc, argv);
  switch (parser.ParseResult()) {
    case ArgParser::HelpHandled:
      return 0;
    case ArgParser::Recognised:
      break;
    default:
      return 1;
  }
  // Released before returning, so a wrapping event processor ends its work
  // before the process exits.
  CommandHandlerPtr handler = GetCommand(parser.ModuleSelector(), parser.Args());
  handler->Execute();
  return handler->GetResult().value_or(1);
}

}  // namespace

int RunControl(int argc, const char* const argv[]) {
  // A reader that goes (a pipe, a FIFO named as the output) is a failed
  // write with its message and status, never a silent death.
  ::signal(SIGPIPE, SIG_IGN);
  int status = 1;
  try {
    status = ParseAndExecute(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << boost::format("Error: %1%") % CommonFiles::ControlsEscaped(e.what()) << std::endl;
  } catch (...) {
    std::cerr << "An unknown error occurred." << std::endl;
  }
  // What a command printed and the system did not take (a full disk, a
  // closed pipe) is a failed command, not a success.
  std::cout.flush();
  if (std::cout.fail()) {
    std::cerr << "Error: Couldn't write to the standard output." << std::endl;
    if (status == 0) status = 1;
  }
  return status;
}
