/*
 * Plays the model's scan and update runs, each on a worker thread of its own. As the model's run
 * observer, OnRunChange logs every state change, starts a worker when such a run starts, and marks
 * a known worker stopped, suspended or resumed. Workers wait in Step, which heeds those marks, and
 * report back through the model's Advance and Finish. The worker map, the marks, the pace and the
 * closed flag are guarded by mutex_, and threads are joined by Reap or Close outside that lock.
 */
#include "standins/task_runner.h"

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
    // Null, unused, non-local and empty areas are passed over; if none is left, the run has no
    // objects and still completes.
    if (!area || !area->UseScanArea) continue;
    if (area->AreaPath.FSType != Vigil::Settings::FSType::Local || area->AreaPath.Path.empty())
      continue;
    paths.push_back(CommonFiles::conv::ConvertWString()(area->AreaPath.Path));
  }
  return paths;
}

}  // namespace

std::shared_ptr<TaskRunner> TaskRunner::Attach(std::shared_ptr<ProductModel> model, Outlets outlets,
                                               Pace pace) {
  std::shared_ptr<TaskRunner> runner(new TaskRunner(model, std::move(outlets), pace));
  // Done here and not in the constructor, because the model takes a shared pointer to the runner.
  model->SetRunObserver(runner);
  return runner;
}

TaskRunner::TaskRunner(std::shared_ptr<ProductModel> model, Outlets outlets, Pace pace)
    : model_(std::move(model)),
      outlet_(std::move(outlets.events), std::move(outlets.storage), std::move(outlets.trace)),
      pace_(pace) {}

TaskRunner::~TaskRunner() { Close(); }

void TaskRunner::Close() {
  std::map<unsigned long long, std::shared_ptr<Worker>> workers;
  {
    CommonFiles::MutexLock lock(mutex_);
    // Stays set, so a run that starts later gets no worker.
    closed_ = true;
    for (auto& [id, worker] : workers_) worker->stopped = true;
    // Taken out of the map so the joins below happen without the mutex, which a worker still needs
    // in Step to see that it was stopped.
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
  // A step already waiting keeps its old deadline; the next one uses the new pace.
  pace_ = pace;
}

bool TaskRunner::Parked(unsigned long long runtime_id) const {
  CommonFiles::MutexLock lock(mutex_);
  const auto found = workers_.find(runtime_id);
  return found != workers_.end() && found->second->parked;
}

void TaskRunner::OnRunChange(const RunChange& change) {
  outlet_.Raise<ES::TaskStateChangedEvent>(
      EventOrigin::Of(change),
      Loom::Events::Settings::TaskStateEventData(change.reason, change.previous, change.state));

  // Runs of other task classes only have their state changes logged.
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
      // For a run that already has a worker, Started means resumed. The stopped mark, in contrast,
      // is never cleared.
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
      // A worker cannot join its own thread, so its entry is left for a later Reap or for Close.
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
      // A resumed run waits a full pace again: with a pace of 100 ms, a suspension after 70 ms is
      // followed by another 100 ms, not 30.
      deadline = std::chrono::steady_clock::now() + pace_.per_object;
      continue;
    }
    if (std::chrono::steady_clock::now() >= deadline) return true;
    // The signal is shared by all workers, so a wake may concern another run; the loop checks the
    // marks and the deadline again.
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
    // Caught here because an exception leaving a thread's function would terminate the process.
    outlet_.Trace()->Error("run " + std::to_string(worker->run.runtime_id) +
                           " failed: " + TraceText(e));
    model->Finish(worker->run.runtime_id, TaskStateReason::InternalError);
  }
}

void TaskRunner::Scan(Worker& worker, ProductModel& model) {
  const RunChange& run = worker.run;
  Vigil::Settings::ODSSettings settings;
  model.GetSettings(run.persistent_id, settings);  // a deleted task scans nothing
  // The whole list is gathered before counting, since the percentage needs the total.
  std::vector<ScanObject> objects;
  WalkPaths(ScanPaths(settings), [&](const ScanObject& object) {
    // Kept without its folder: a run counts and reports, and must not hold a
    // descriptor for every folder of a large tree.
    objects.push_back(ScanObject{object.path, object.threat, object.error, {}, {}});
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
      counters.threat_names.push_back(TestThreatName());
    }
    // Rounded down: three objects give 33, 66 and 100. The division is never reached with an empty
    // list.
    const int percent = static_cast<int>((i + 1) * 100 / objects.size());
    // Counted first: a threat the run's report (and so the statistics)
    // missed because a stop came in between must not be in the log either.
    if (!model.Advance(run.runtime_id, percent, counters)) return;
    if (object.threat)
      outlet_.Raise<ES::ThreatDetectedEvent>(EventOrigin::Of(run),
                                             TestThreatDetection(object.path));
  }
  // Brings a run without objects, which skipped the loop, to 100 percent.
  model.Advance(run.runtime_id, 100, counters);
  model.Finish(run.runtime_id, TaskStateReason::Completion);
}

void TaskRunner::Update(Worker& worker, ProductModel& model) {
  const RunChange& run = worker.run;
  for (int step = 1; step <= kUpdateSteps; ++step) {
    if (!Step(worker)) return;
    // Multiplying before dividing makes the last step exactly 100.
    if (!model.Advance(run.runtime_id, step * 100 / kUpdateSteps, RunCounters())) return;
  }
  model.Finish(run.runtime_id, TaskStateReason::Completion);
}

}  // namespace Standins
