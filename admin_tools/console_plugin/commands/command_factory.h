// Turns the parser's verdict into the one command handler of the run.
#pragma once

#include <span>

#include <boost/program_options/variables_map.hpp>

#include "admin_tools/console_plugin/cmdline/arg_parser.h"
#include "admin_tools/console_plugin/command_handler.h"

// Makes the run's context (a copy of `options` with the default catchers) and
// the handler of the first command option of `selector`'s component present
// in `options`, in the component's fixed order; start-task and wait-events
// come wrapped in an EventProcessor. Tells interrupted_command_changes
// whether the command changes something. Never returns an empty pointer.
// Throws std::logic_error "Specified component prefix is not a correct
// component prefix." for NoModule and "Unknown command." when no option of
// the component is present.
CommandHandlerPtr GetCommand(ArgParser::Selector selector,
                             const boost::program_options::variables_map& options);

// One row of the command table.
struct CommandRow {
  ArgParser::Selector selector;
  const char* option;        // long name of the command option
  const char* handler;       // handler class
  bool wrapped;              // run inside an EventProcessor
  // Builds the handler.
  CommandHandlerPtr (*create)(std::shared_ptr<CommandContext>);
  // The command changes something in the service (kChanges), so that an
  // interrupted wait says the service may still carry it out.
  bool changes = false;
};
inline constexpr bool kChanges = true;

// The 45 rows, in test order within each component.
std::span<const CommandRow> CommandTable();
