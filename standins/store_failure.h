// The words of a failure to keep something in a file (an event in the log, a
// count in the statistics, the settings): for a person, the file's path and
// what the system or the database said of it
//   "/var/opt/brimvault/standin/statistics.db: database or disk is full"
// and never a source position, function signature or backtrace, which only
// the product's trace takes (TraceText).
#pragma once

#include <exception>
#include <string>

namespace Standins {

// "<path>: <reason>", the reason being the description the exception carries
// (a database error's own text, a system error's text), not its what().
std::string FailureText(const std::string& path, const std::exception& failure);

// All the exception tells (what(): where it was raised, the backtrace).
std::string TraceText(const std::exception& failure);

}  // namespace Standins
