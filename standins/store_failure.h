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

// "<path>: <reason>" for the errors of the base libraries and the database
// (the description they carry: the database's own text, a system error's),
// not their what(); any other exception's what() as it is, the stand-in's
// own texts for a person, which name their files themselves.
std::string FailureText(const std::string& path, const std::exception& failure);

// All the exception tells (what(): where it was raised, the backtrace).
std::string TraceText(const std::exception& failure);

}  // namespace Standins
