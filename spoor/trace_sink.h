// Where the lines of a category go. The sinks themselves (files, syslog,
// pipes, composites) implement this.
#pragma once

#include "spoor/trace_level.h"

namespace spoor {

class TraceRecord;

class ITraceSink {
 public:
  virtual ~ITraceSink() = default;
  // Writes one record in the sink's layout to its destination. Called from
  // any thread; the sink serialises what needs it.
  virtual void Write(const TraceRecord& record) = 0;
  // The threshold: records of a lower level are not handed to the sink.
  virtual TraceLevel::Enum GetTraceLevel() const = 0;
};

}  // namespace spoor
