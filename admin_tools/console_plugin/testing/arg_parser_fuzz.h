// Fuzz target of the command-line parser: the input is a command line, one
// argument per line ('\n' separates them; the program name is added). Every
// outcome the parser documents is fine (help, a command, a rejected line, an
// application_error, an error of the option library,
// boost::program_options::error); a crash, a sanitizer report or any other
// exception is a find.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include <boost/program_options/errors.hpp>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/cmdline/arg_parser.h"
#include "admin_tools/console_plugin/testing/capture_std.h"

namespace console_testing {

inline int FuzzArgParser(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments = {"halvgard-control"};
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

  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());

  CaptureStd quiet;
  ArgParser parser;
  try {
    parser.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  } catch (const boost::program_options::error&) {
    // Reported by the program's entry point as "Error: <what>".
    return 0;
  } catch (const application_error&) {
    return 0;
  }
  // A recognised line always names its component.
  if (parser.ParseResult() == ArgParser::Recognised &&
      parser.ModuleSelector() == ArgParser::NoModule) {
    std::terminate();
  }
  return 0;
}

}  // namespace console_testing
