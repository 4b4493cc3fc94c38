// Decides which sink each category writes to; installed in the trace manager
// with TraceManager::Init.
#pragma once

#include <memory>
#include <string>

namespace spoor {

class ITraceSink;

class ITraceConfigurator {
 public:
  virtual ~ITraceConfigurator() = default;
  // The sink for the named category. Asked once per name after each Init and
  // under the manager's lock, so it must not trace itself. An empty answer
  // silences the category.
  virtual std::shared_ptr<ITraceSink> CreateSubSystemSink(const std::string& category) = 0;
};

}  // namespace spoor
