// Where the stand-in product's events go, whichever part of it raises them
// (a task's run, a scan on request, the quarantine moving an object): into
// the event-storage task's log, at the event's severity
// (event_storage/src/event_severity.h, the one the desktop client shows the
// event with), then to the event manager's current subscribers whose filter
// admits them.
//
// Stored before it is sent: whoever has seen an event finds it in the log.
// An event the log does not take (a full disk) is traced (the product's
// trace: what the database said, where, the backtrace) and still sent; the
// log marks itself incomplete (EventStorageService), and for the
// subscribers the event is followed by a task error event (reason Unknown,
// the text of NotStoredText) of the task it concerns: of the event's own
// task when that is an on-demand scan (ODSTaskError 6148) or on-access
// protection (OASTaskError 6147), otherwise of the task whose work raised it
// (`cause`: the scan on request that moved an object into the quarantine).
// Only the scanning tasks have such an event: one of another task with no
// scan behind it (an update's state change) is told by the trace alone. The
// raiser learns it too, in words for a person (store_failure.h: the log's
// path and what the database said), to say so to whoever asked for the
// work.
#pragma once

#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "event_storage/src/event_severity.h"
#include "event_storage/src/stored_events.h"
#include "standins/event_manager.h"
#include "standins/event_storage_service.h"
#include "standins/product_model.h"
#include "standins/product_trace.h"
#include "standins/store_failure.h"

namespace Standins {

// The task (and run) an event is raised under: its record header in the log,
// its task identifiers on the event protocol.
struct EventOrigin {
  unsigned long long persistent_id = 0;
  unsigned long long runtime_id = 0;
  TaskClassType task_class = TaskClassType(0);
  std::wstring task_name;

  static EventOrigin Of(const RunChange& run) {
    return {run.persistent_id, run.runtime_id, run.task_class, run.task_name};
  }
};

// The origin of `model`'s first task of class `task_class` in its current
// run (run 0 when it does not run; everything 0 when there is no such task).
EventOrigin TaskOrigin(const ProductModel& model, TaskClassType task_class);

// The text of the task error event that follows an event the log did not
// store: "The event <id> was not stored in the event log: <reason>".
std::string NotStoredText(int event_id, const std::string& reason);

class EventOutlet {
 public:
  // Either of the first two may be empty: its side is then skipped; without
  // a trace, failures are traced on standard error.
  EventOutlet(std::shared_ptr<EventManagerService> events,
              std::shared_ptr<EventStorageService> storage,
              std::shared_ptr<const ProductTrace> trace = nullptr)
      : events_(std::move(events)),
        storage_(std::move(storage)),
        trace_(trace ? std::move(trace) : std::make_shared<const ProductTrace>()) {}

  // Stores and sends one event of the stored class `Stored`
  // (event_storage/src/stored_events.h) with `data`, dated now. Returns why
  // the log did not store it, nothing when it did (or there is no log).
  // Callable from any thread.
  template <class Stored>
  std::optional<std::string> Raise(const EventOrigin& origin,
                                   const typename Stored::BoxType::Data& data,
                                   const std::optional<EventOrigin>& cause = std::nullopt) const;

  const std::shared_ptr<const ProductTrace>& Trace() const { return trace_; }

 private:
  // Stores the box; returns the failure's text.
  template <class Stored>
  std::optional<std::string> Store(const EventOrigin& origin,
                                   const typename Stored::BoxType::Data& data) const;
  void Publish(const EventOrigin& origin, const ScriptedEvent& event) const;
  // The task error event saying that event `event_id` was not stored, as the
  // class comment says.
  void PublishNotStored(const EventOrigin& origin, const std::optional<EventOrigin>& cause,
                        int event_id, const std::string& reason) const;

  const std::shared_ptr<EventManagerService> events_;
  const std::shared_ptr<EventStorageService> storage_;
  const std::shared_ptr<const ProductTrace> trace_;
};

template <class Stored>
std::optional<std::string> EventOutlet::Store(const EventOrigin& origin,
                                              const typename Stored::BoxType::Data& data) const {
  namespace ES = Vigil::EventStorage;
  if (!storage_) return std::nullopt;
  const ES::Metadata header(
      static_cast<unsigned long long>(std::time(nullptr)), static_cast<int>(origin.persistent_id),
      static_cast<int>(origin.runtime_id), ES::Metadata::TaskClass(static_cast<int>(origin.task_class)),
      origin.task_name,
      ES::SeverityOf(static_cast<EventManagerIface::EventTypeEnum::Type>(Stored::kObjectId)));
  try {
    storage_->Append(Stored(typename Stored::BoxType(header, data)));
    return std::nullopt;
  } catch (const std::exception& e) {
    trace_->Error("event " + std::to_string(Stored::kObjectId) + " of task " +
                  std::to_string(origin.persistent_id) + " (run " +
                  std::to_string(origin.runtime_id) + ") not stored in the event log: " +
                  TraceText(e));
    return FailureText(storage_->Path(), e);
  }
}

template <class Stored>
std::optional<std::string> EventOutlet::Raise(const EventOrigin& origin,
                                              const typename Stored::BoxType::Data& data,
                                              const std::optional<EventOrigin>& cause) const {
  std::optional<std::string> not_stored = Store<Stored>(origin, data);
  if (events_) {
    Publish(origin, ScriptedEvent::Of(Stored::kObjectId, data, origin.persistent_id));
    if (not_stored) PublishNotStored(origin, cause, Stored::kObjectId, *not_stored);
  }
  return not_stored;
}

}  // namespace Standins
