// The process-wide map from category names to trace sinks, filled from the
// installed configurator, and the process-wide trace switch.
#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace spoor {

class ITraceConfigurator;
class ITraceSink;

class TraceManager {
 public:
  // The one manager of the process, made on the first call (concurrent first
  // calls make it once) and destroyed at program exit.
  static TraceManager& GetInstance();

  // Installs `configurator` in place of the previous one and empties the sink
  // cache. Sinks already handed out stay valid for their holders; categories
  // fetch their sink again on their next use.
  void Init(const std::shared_ptr<ITraceConfigurator>& configurator);

  // The cached sink of `category`, or the configurator's answer for it, which
  // is then cached (an empty answer too). Init must have run first: without
  // a configurator this is a programming error (an assertion; an empty sink
  // where assertions are off). What the configurator throws propagates.
  std::shared_ptr<ITraceSink> GetSubsystemTraceSink(const std::string& category);
  // The same, also giving the configuration generation (the number of Init
  // calls) the answer belongs to.
  std::shared_ptr<ITraceSink> GetSubsystemTraceSink(const std::string& category,
                                                    unsigned long* generation);
  // The number of Init calls so far.
  unsigned long Generation() const;

  // The trace switch: off at start; nothing turns it off again. Turn it on
  // after Init.
  static bool Enabled() { return m_isEnabled.load(std::memory_order_acquire); }
  static void Enable() { m_isEnabled.store(true, std::memory_order_release); }

 private:
  class Impl;

  TraceManager();
  ~TraceManager();
  TraceManager(const TraceManager&) = delete;
  TraceManager& operator=(const TraceManager&) = delete;

  static void CreateInstance();

  std::unique_ptr<Impl> impl_;

  static std::atomic<bool> m_isEnabled;
};

}  // namespace spoor
