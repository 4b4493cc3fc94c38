// The parser's state, shared by the parser (arg_parser.cpp) and the module
// list (command_modules.cpp).
#pragma once

#include <vector>

#include <boost/program_options/variables_map.hpp>

#include "admin_tools/console_plugin/cmdline/arg_parser.h"
#include "admin_tools/console_plugin/cmdline/command_desc.h"

struct ArgParser::Impl {
  Impl() : modules(Modules()) {}

  // The 45 command shapes in test order.
  static std::vector<CommandDesc> InitModules();
  // Those shapes, built once per process and never changed.
  static const std::vector<CommandDesc>& Modules();

  int result = NotParsed;
  // Every shape that fitted, in module-list order; points into `modules`.
  std::vector<const CommandDesc*> matched;
  boost::program_options::variables_map args;
  const std::vector<CommandDesc>& modules;
};
