#include "standins/task_runner.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common_files/conv.h"
#include "configurator_iface/src/ods_settings.h"
#include "event_manager_iface/event_type.h"
#include "event_manager_iface/object_events.h"
#include "event_storage/src/stored_events.h"
#include "standins/scanner.h"

namespace Standins {

namespace {

using Loom::Settings::TaskState;
using Loom::Settings::TaskStateReason;
namespace ES = Vigil::EventStorage;
namespace VE = Vigil::Events;

// The local paths of the task's scan areas that are in use.
std::vector<std::string> ScanPaths(const Vigil::Settings::ODSSettings& settings) {
  std::vector<std::string> paths;
  for (const auto& area : settings.ScanScope) {
    if (!area || !area->UseScanArea) continue;
    if (area->AreaPath.FSType != Vigil::Settings::FSType::Local || area->AreaPath.Path.empty())
      continue;
    paths.push_back(CommonFiles::conv::ConvertWString()(area->AreaPath.Path));
  }
  return paths;
}

}  // namespace

std::string NotStoredText(int event_id, const std::string& reason) {
  return "The event " + std::to_string(event_id) + " was not stored in the event log: " + reason;
}

std::shared_ptr<TaskRunner> TaskRunner::Attach(std::shared_ptr<ProductModel> model, Outlets outlets,
                                               Pace pace) {
  std::shared_ptr<TaskRunner> runner(new TaskRunner(model, std::move(outlets), pace));
  model->SetRunObserver(runner);
  return runner;
}

TaskRunner::TaskRunner(std::shared_ptr<ProductModel> model, Outlets outlets, Pace pace)
    : model_(std::move(model)), outlets_(std::move(outlets)), pace_(pace) {}

TaskRunner::~TaskRunner() { Close(); }

void TaskRunner::Close() {
  std::map<unsigned long long, std::shared_ptr<Worker>> workers;
  {
    CommonFiles::MutexLock lock(mutex_);
    closed_ = true;
    for (auto& [id, worker] : workers_) worker->stopped = true;
    workers.swap(workers_);
  }
  changed_.SignalAll();
  for (auto& [id, worker] : workers) {
    if (!worker->thread.joinable()) continue;
    if (worker->thread.get_id() == std::this_thread::get_id())
      worker->thread.detach();  // released from its own run's last change
    else
      worker->thread.join();
  }
}

void TaskRunner::SetPace(Pace pace) {
  CommonFiles::MutexLock lock(mutex_);
  pace_ = pace;
}

bool TaskRunner::Parked(unsigned long long runtime_id) const {
  CommonFiles::MutexLock lock(mutex_);
  const auto found = workers_.find(runtime_id);
  return found != workers_.end() && found->second->parked;
}

// Stored before it is sent: whoever has seen an event finds it in the log.
// An event the log does not take (a full disk) is still sent, and is
// followed by the task's error event saying so: the log now misses it, and
// says so itself to whoever reads it (EventStorageService).
template <class Stored>
void TaskRunner::Raise(const RunChange& run, const typename Stored::BoxType::Data& data,
                       int severity) {
  std::optional<std::string> not_stored;
  if (outlets_.storage) {
    const ES::Metadata header(static_cast<unsigned long long>(std::time(nullptr)),
                              static_cast<int>(run.persistent_id),
                              static_cast<int>(run.runtime_id),
                              ES::Metadata::TaskClass(static_cast<int>(run.task_class)),
                              run.task_name, static_cast<ES::Metadata::SeverityType>(severity));
    try {
      outlets_.storage->Append(Stored(typename Stored::BoxType(header, data)));
    } catch (const std::exception& e) {
      // The run goes on: the scan's result stands, only the log misses it.
      not_stored = e.what();
      std::fprintf(stderr,
                   "stand-in event manager: event %d of run %llu not stored in the event log: "
                   "%s\n",
                   Stored::kObjectId, static_cast<unsigned long long>(run.runtime_id), e.what());
    }
  }
  if (!outlets_.events) return;
  const auto publish = [&](int id, const auto& payload) {
    ScriptedEvent event = ScriptedEvent::Of(id, payload, run.persistent_id);
    event.runtime_task_id = run.runtime_id;
    outlets_.events->Publish(event);
  };
  publish(Stored::kObjectId, data);
  if (!not_stored) return;
  const std::wstring info =
      CommonFiles::conv::ConvertStringW()(NotStoredText(Stored::kObjectId, *not_stored));
  if (run.task_class == BLIface::Task::TaskClass::ODS)
    publish(VE::EventType::etODSTaskErrorEvent,
            VE::ODSTaskErrorEventData(VE::ODSTaskErrorReason::Unknown, info));
  else if (run.task_class == BLIface::Task::TaskClass::OAS)
    publish(VE::EventType::etOASTaskErrorEvent,
            VE::OASTaskErrorEventData(VE::OASTaskErrorReason::Unknown, info));
}

void TaskRunner::OnRunChange(const RunChange& change) {
  Raise<ES::TaskStateChangedEvent>(
      change,
      Loom::Events::Settings::TaskStateEventData(change.reason, change.previous, change.state),
      ES::Severity::Info);

  const bool worked = change.task_class == BLIface::Task::TaskClass::ODS ||
                      change.task_class == BLIface::Task::TaskClass::Update;
  bool reap = false;
  {
    CommonFiles::MutexLock lock(mutex_);
    const auto found = workers_.find(change.runtime_id);
    if (found != workers_.end()) {
      Worker& worker = *found->second;
      if (change.state == TaskState::Stopped) worker.stopped = true;
      if (change.state == TaskState::Suspended) worker.suspended = true;
      if (change.state == TaskState::Started) worker.suspended = false;
    } else if (worked && change.state == TaskState::Started && !closed_) {
      auto worker = std::make_shared<Worker>();
      worker->run = change;
      worker->thread = std::thread(&TaskRunner::Work, this, worker, model_);
      workers_[change.runtime_id] = std::move(worker);
      reap = true;
    }
  }
  changed_.SignalAll();
  if (reap) Reap();
}

void TaskRunner::Reap() {
  std::vector<std::shared_ptr<Worker>> ended;
  {
    CommonFiles::MutexLock lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (it->second->stopped && it->second->thread.get_id() != std::this_thread::get_id()) {
        ended.push_back(std::move(it->second));
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& worker : ended)
    if (worker->thread.joinable()) worker->thread.join();
}

bool TaskRunner::Stopped(const Worker& worker) const {
  CommonFiles::MutexLock lock(mutex_);
  return worker.stopped;
}

bool TaskRunner::Step(Worker& worker) {
  CommonFiles::MutexLock lock(mutex_);
  auto deadline = std::chrono::steady_clock::now() + pace_.per_object;
  for (;;) {
    if (worker.stopped) return false;
    if (worker.suspended) {
      worker.parked = true;
      while (!worker.stopped && worker.suspended) changed_.Wait(mutex_);
      worker.parked = false;
      deadline = std::chrono::steady_clock::now() + pace_.per_object;
      continue;
    }
    if (std::chrono::steady_clock::now() >= deadline) return true;
    changed_.WaitUntil(mutex_, deadline);
  }
}

void TaskRunner::Work(std::shared_ptr<Worker> worker, std::shared_ptr<ProductModel> model) {
  const bool scan = worker->run.task_class == BLIface::Task::TaskClass::ODS;
  try {
    if (scan)
      Scan(*worker, *model);
    else
      Update(*worker, *model);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "stand-in task runner: run %llu failed: %s\n", worker->run.runtime_id,
                 e.what());
    model->Finish(worker->run.runtime_id, TaskStateReason::InternalError);
  }
}

void TaskRunner::Scan(Worker& worker, ProductModel& model) {
  const RunChange& run = worker.run;
  Vigil::Settings::ODSSettings settings;
  model.GetSettings(run.persistent_id, settings);  // a deleted task scans nothing
  std::vector<ScanObject> objects;
  WalkPaths(ScanPaths(settings), [&](const ScanObject& object) {
    objects.push_back(object);
    return !Stopped(worker);
  });
  RunCounters counters;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (!Step(worker)) return;
    const ScanObject& object = objects[i];
    ++counters.scanned;
    if (object.error) ++counters.errors;
    if (object.threat) {
      ++counters.threats;
      const std::wstring name = CommonFiles::conv::ConvertStringW()(object.path);
      const std::string marker(kTestThreatMarker);
      counters.threat_names.emplace_back(marker.begin(), marker.end());
      Raise<ES::ThreatDetectedEvent>(
          run,
          VE::ThreatDetectedEventData(
              VE::ObjectProcessingData(name, VE::ObjectProcessedSource::LocalFile), name,
              counters.threat_names.back(), Loom::Settings::VerdictType::Virware,
              Loom::Settings::DangerLevel::High, VE::DetectCertainty::Sure),
          ES::Severity::Critical);
    }
    const int percent = static_cast<int>((i + 1) * 100 / objects.size());
    if (!model.Advance(run.runtime_id, percent, counters)) return;
  }
  model.Advance(run.runtime_id, 100, counters);
  model.Finish(run.runtime_id, TaskStateReason::Completion);
}

void TaskRunner::Update(Worker& worker, ProductModel& model) {
  const RunChange& run = worker.run;
  for (int step = 1; step <= kUpdateSteps; ++step) {
    if (!Step(worker)) return;
    if (!model.Advance(run.runtime_id, step * 100 / kUpdateSteps, RunCounters())) return;
  }
  model.Finish(run.runtime_id, TaskStateReason::Completion);
}

}  // namespace Standins
