// What one command run shares: the parsed command line, the catchers under
// which the command's work runs, and the command's exit result.
#pragma once

#include <optional>

#include <boost/program_options/variables_map.hpp>

#include "admin_tools/console_plugin/exception_mappers.h"

struct CommandContext {
  // Copies the options and starts with the default catcher list.
  explicit CommandContext(const boost::program_options::variables_map& parsed_options)
      : options(parsed_options), catchers(DefaultCatchers()) {}

  const boost::program_options::variables_map options;
  // Tried front to back; a command may add catchers of its own while it runs
  // (only on the thread that owns the context).
  CatcherList catchers;
  // Set once, when the command's work returns.
  std::optional<int> result;
};
