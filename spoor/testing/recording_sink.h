// Test doubles for the trace client's tests: a sink that keeps what it is
// given in a shared log, a configurator that makes such sinks, and the
// process's trace recorded into such a log.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "spoor/trace_configurator.h"
#include "spoor/trace_manager.h"
#include "spoor/trace_record.h"
#include "spoor/trace_sink.h"

namespace spoor {
namespace testing {

struct LoggedRecord {
  std::string sink;  // label of the sink that received it
  TraceRecord record;
};

// Outlives the sinks and configurators that write into it, so that a test
// can read it while the manager alone owns those.
class RecordLog {
 public:
  void Add(const std::string& sink, const TraceRecord& record) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(LoggedRecord{sink, record});
  }
  std::vector<LoggedRecord> Records() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
  }
  // "sink:category:level:text" per record.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const LoggedRecord& r : Records())
      lines.push_back(r.sink + ":" + r.record.Subsystem() + ":" +
                      std::to_string(r.record.Level()) + ":" + r.record.Message());
    return lines;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<LoggedRecord> records_;
};

class RecordingSink : public ITraceSink {
 public:
  RecordingSink(std::shared_ptr<RecordLog> log, std::string label, TraceLevel::Enum threshold)
      : log_(std::move(log)), label_(std::move(label)), threshold_(threshold) {}

  void Write(const TraceRecord& record) override {
    if (fail_writes) throw std::runtime_error("disk full");
    log_->Add(label_, record);
  }
  TraceLevel::Enum GetTraceLevel() const override { return threshold_; }

  bool fail_writes = false;

 private:
  std::shared_ptr<RecordLog> log_;
  std::string label_;
  TraceLevel::Enum threshold_;
};

// Sinks labelled "<label>/<category>", or one sink "<label>" for every
// category when `shared`; categories in `silent` get no sink. Counts what it
// is asked.
class RecordingConfigurator : public ITraceConfigurator {
 public:
  RecordingConfigurator(std::shared_ptr<RecordLog> log, std::string label,
                        TraceLevel::Enum threshold, bool shared = false)
      : log_(std::move(log)), label_(std::move(label)), threshold_(threshold) {
    if (shared) shared_sink_ = std::make_shared<RecordingSink>(log_, label_, threshold_);
  }

  std::shared_ptr<ITraceSink> CreateSubSystemSink(const std::string& category) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++asked_[category];
    if (fail) throw std::runtime_error("bad configuration");
    if (silent.count(category)) return nullptr;
    if (shared_sink_) return shared_sink_;
    return std::make_shared<RecordingSink>(log_, label_ + "/" + category, threshold_);
  }

  int Asked(const std::string& category) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = asked_.find(category);
    return found == asked_.end() ? 0 : found->second;
  }
  int AskedTotal() const {
    std::lock_guard<std::mutex> lock(mutex_);
    int total = 0;
    for (const auto& [name, count] : asked_) total += count;
    return total;
  }

  // Set before the configurator is installed.
  std::set<std::string> silent;
  bool fail = false;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<RecordLog> log_;
  std::string label_;
  TraceLevel::Enum threshold_;
  std::shared_ptr<RecordingSink> shared_sink_;
  std::map<std::string, int> asked_;
};

// Has the process's trace manager record into `log`, from `threshold` up,
// and turns tracing on: each category's records labelled "t/<category>", or
// all of them "t" when `shared`.
inline void RecordTraceInto(std::shared_ptr<RecordLog> log, TraceLevel::Enum threshold,
                            bool shared = false) {
  TraceManager::GetInstance().Init(
      std::make_shared<RecordingConfigurator>(std::move(log), "t", threshold, shared));
  TraceManager::Enable();
}

}  // namespace testing
}  // namespace spoor
