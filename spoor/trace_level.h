// Trace levels. A line is written when its sink's threshold is at most the
// line's level.
#pragma once

namespace spoor {

struct TraceLevel {
  enum Enum {
    Unknown = 0,  // a stream of this level collects no text
    Debug = 1,
    Info = 2,
    Warning = 3,
    Error = 4,
    Fatal = 5,
  };
};

}  // namespace spoor
