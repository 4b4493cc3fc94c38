// The one place where the control tool tells the user that a command failed.
#pragma once

#include <boost/program_options/variables_map.hpp>

#include "admin_tools/console_plugin/app_error.h"

// Prints on standard error, one line each: the warnings about a nearly full
// file system under /var, "Error: <message>" (unless the error is special,
// that is, already shown), and with `debug` the error's context
// ("\tInternal info: ", "\tFile: ", "\tLine: ", "\tOriginal exception: ").
// The message and the internal information have their control characters
// escaped (common_files/control_escape.h): they may quote a name from outside.
void ShowErrorMessage(const application_error& error, bool debug);

// True when the command line holds the switch "debug" or the environment
// variable ORB_DEBUG is set, to any value (an empty one included).
bool DebugRequested(const boost::program_options::variables_map& options);

// Below these the report warns: free bytes (superuser's reserve included) and
// free inodes of the file system that holds the product's data.
inline constexpr unsigned long long kLowDiskSpaceBytes = 51200;
inline constexpr unsigned long long kLowFreeInodes = 10;
