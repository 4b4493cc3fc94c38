// Trace levels. A line is written when its sink's threshold is at most the
// line's level.
#pragma once

#include <string>

namespace spoor {

struct TraceLevel {
  // Fixed to int: a level outside the list (from a cast number) is still a
  // value, which the look-ups refuse or name "Unknown".
  enum Enum : int {
    Unknown = 0,  // a stream of this level collects no text
    Debug = 1,
    Info = 2,
    Warning = 3,
    Error = 4,
    Fatal = 5,
  };
};

// The name of `level` ("Unknown", "Debug", "Info", "Warning", "Error",
// "Fatal" for 0 to 5), or null above 5.
const char* name_of(unsigned level);
// The name of `level`; "Unknown" outside the table.
std::string GetTraceLevelName(TraceLevel::Enum level);
// The level a name stands for, compared without regard to case under the
// global locale. Throws std::invalid_argument "unexpected level name: '<name>'".
TraceLevel::Enum GetTraceLevel(const std::string& name);

}  // namespace spoor
