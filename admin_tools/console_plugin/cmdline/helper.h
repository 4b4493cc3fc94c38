// Help output of the control tool.
//
// Before any command shape is tried, the parser hands the whole line to
// HelpHandler: it answers the empty line, the help of the commands named on
// a help line, and the option groups of one module or of all, on standard
// output (the empty-line message on standard error). Group texts come from
// the option table, laid out as boost's description printer lays them out
// (help_layout.h); a group is built only when it is printed.
#pragma once

#include <vector>

#include <boost/program_options/options_description.hpp>

#include "admin_tools/console_plugin/cmdline/arg_parser.h"
#include "admin_tools/console_plugin/cmdline/command_desc.h"

class HelpHandler {
 public:
  // Keeps a reference to `modules`, which must outlive the handler.
  explicit HelpHandler(const std::vector<CommandDesc>& modules);

  // True when the line was a help request (help printed) or empty (message
  // printed); false, with nothing printed, otherwise. Raises the
  // application_error of ParseModuleSelector and errors of the option library.
  bool Handle(int argc, const char* const argv[]) const;

  // The module named by the component prefix on the line, NoModule when there
  // is none. Several prefixes raise an application_error naming them.
  static ArgParser::Selector ParseModuleSelector(int argc, const char* const argv[]);

 private:
  // Prints the help of every command shape whose main option an argument
  // names; false when none does.
  bool PrintCommandHelp(int argc, const char* const argv[]) const;
  static void PrintLayout(ArgParser::Selector module, bool admin);

  const std::vector<CommandDesc>& modules_;
};
