// Where the stand-in product's events go, whichever part of it raises them
// (a task's run, a scan on request, the quarantine moving an object): into
// the event-storage task's log, at the event's severity
// (event_storage/src/event_severity.h, the one the desktop client shows the
// event with), then to the event manager's current subscribers whose filter
// admits them.
//
// Stored before it is sent: whoever has seen an event finds it in the log.
// An event the log does not take (a full disk) is traced on standard error
// and still sent; the log marks itself incomplete (EventStorageService),
// and for the subscribers the event is followed by the task error event of
// the origin's class (ODSTaskError 6148 of an on-demand scan, OASTaskError
// 6147 of the on-access task; reason Unknown, the text of NotStoredText).
// The raiser learns it too, to say so to whoever asked for the work.
#pragma once

#include <cstdio>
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
  // Either may be empty: its side is then skipped.
  EventOutlet(std::shared_ptr<EventManagerService> events,
              std::shared_ptr<EventStorageService> storage)
      : events_(std::move(events)), storage_(std::move(storage)) {}

  // Stores and sends one event of the stored class `Stored`
  // (event_storage/src/stored_events.h) with `data`, dated now. Returns why
  // the log did not store it, nothing when it did (or there is no log).
  // Callable from any thread.
  template <class Stored>
  std::optional<std::string> Raise(const EventOrigin& origin,
                                   const typename Stored::BoxType::Data& data) const;

 private:
  // Stores the box; returns the failure's text.
  template <class Stored>
  std::optional<std::string> Store(const EventOrigin& origin,
                                   const typename Stored::BoxType::Data& data) const;
  void Publish(const EventOrigin& origin, const ScriptedEvent& event) const;
  // The origin's task error event saying that event `event_id` was not stored.
  void PublishNotStored(const EventOrigin& origin, int event_id, const std::string& reason) const;

  const std::shared_ptr<EventManagerService> events_;
  const std::shared_ptr<EventStorageService> storage_;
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
    std::fprintf(stderr,
                 "stand-in event manager: event %d of task %llu (run %llu) not stored in the "
                 "event log: %s\n",
                 Stored::kObjectId, origin.persistent_id, origin.runtime_id, e.what());
    return std::string(e.what());
  }
}

template <class Stored>
std::optional<std::string> EventOutlet::Raise(const EventOrigin& origin,
                                              const typename Stored::BoxType::Data& data) const {
  std::optional<std::string> not_stored = Store<Stored>(origin, data);
  if (events_) {
    Publish(origin, ScriptedEvent::Of(Stored::kObjectId, data, origin.persistent_id));
    if (not_stored) PublishNotStored(origin, Stored::kObjectId, *not_stored);
  }
  return not_stored;
}

}  // namespace Standins
