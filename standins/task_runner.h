// The stand-in product's tasks running in time. Attached to a ProductModel as
// its run observer, the runner turns every state change of a run into a
// TaskStateChanged event (6146; the event's task identifier is the task's
// persistent one, its runtime identifier the run's) and works the runs of
// two classes on a thread each:
//   on-demand scan (256)  walks the local paths of the task's scan areas
//                         (WalkPaths, scanner.h), then takes the objects one
//                         per pace step: progress is the share taken, each
//                         threat raises ThreatDetected (3); the run ends
//                         Stopped with the reason Completion
//   update (11)           kUpdateSteps pace steps, then ends the same way
// Every other class runs, without progress, until it is stopped. Suspend
// parks the worker between two steps, Resume lets it go on, Stop ends it
// (the model has already ended the run with the reason User).
//
// Events go into the event-storage task's log and to the event manager's
// current subscribers, when the runner was given them, as event_outlet.h
// says: at their table's severity, and an event the log fails to store
// followed by the run's task error event; the log marks itself incomplete.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "common_files/mutex.h"
#include "standins/event_manager.h"
#include "standins/event_outlet.h"
#include "standins/event_storage_service.h"
#include "standins/product_model.h"

namespace Standins {

// How long one object (one step of an update) takes; zero runs flat out.
struct Pace {
  std::chrono::microseconds per_object{0};

  // `objects` per second; 0 is flat out.
  static Pace PerSecond(unsigned objects) {
    return Pace{objects == 0 ? std::chrono::microseconds(0)
                             : std::chrono::microseconds(1000000 / objects)};
  }
};

inline constexpr int kUpdateSteps = 50;

class TaskRunner : public IRunObserver {
 public:
  struct Outlets {
    std::shared_ptr<EventManagerService> events;    // may be empty
    std::shared_ptr<EventStorageService> storage;   // may be empty
    std::shared_ptr<const ProductTrace> trace;      // empty: standard error
  };

  // Makes a runner and sets it as `model`'s run observer: from then on the
  // model's runs move in time.
  static std::shared_ptr<TaskRunner> Attach(std::shared_ptr<ProductModel> model, Outlets outlets,
                                            Pace pace = Pace());

  // Stops every worker and joins it, and starts no worker after; the runs
  // stay as the model holds them. Owners call it before they release the
  // runner: a change the model is delivering holds the runner too, and a
  // runner released on its own worker's thread cannot join that worker.
  void Close();

  // Closes the runner.
  ~TaskRunner() override;
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  void OnRunChange(const RunChange& change) override;

  // Applies from the next step on.
  void SetPace(Pace pace);

  // Whether the worker of run `runtime_id` waits, suspended, between two
  // steps (and so changes nothing until it is resumed or stopped).
  bool Parked(unsigned long long runtime_id) const;

 private:
  struct Worker {
    RunChange run;  // the change that started it
    bool suspended = false;
    bool stopped = false;
    bool parked = false;
    std::thread thread;
  };

  TaskRunner(std::shared_ptr<ProductModel> model, Outlets outlets, Pace pace);

  // The worker's thread. Holds its own reference to the model, and touches
  // nothing of the runner once the run has ended.
  void Work(std::shared_ptr<Worker> worker, std::shared_ptr<ProductModel> model);
  void Scan(Worker& worker, ProductModel& model);
  void Update(Worker& worker, ProductModel& model);
  // Waits out one pace step and any suspension; false once stopped.
  bool Step(Worker& worker);
  bool Stopped(const Worker& worker) const;
  // Joins the workers whose runs have ended, except the calling thread.
  void Reap();

  const std::shared_ptr<ProductModel> model_;
  const EventOutlet outlet_;
  mutable CommonFiles::Mutex mutex_;
  CommonFiles::CondVar changed_;
  Pace pace_ GUARDED_BY(mutex_);
  std::map<unsigned long long, std::shared_ptr<Worker>> workers_ GUARDED_BY(mutex_);  // by runtime id; mutex_
  bool closed_ GUARDED_BY(mutex_) = false;
};

}  // namespace Standins
