/*
 * Puts a task's identity on events bound for subscribers, and tells them when the log failed to
 * take one. An origin looked up in the model supplies the run identifier that is stamped on each
 * outgoing copy. When storing failed, the raising template in the header sends the event itself
 * first and then calls the not-stored path, which picks a scanning task to blame and sends its
 * error event through the same publishing step.
 */
#include "standins/event_outlet.h"

#include "common_files/conv.h"
#include "event_manager_iface/event_type.h"
#include "event_manager_iface/object_events.h"

namespace Standins {

namespace VE = Vigil::Events;

// The first task of the class wins. Its run stays 0 unless the runtime list has an entry with the
// same persistent identifier.
EventOrigin TaskOrigin(const ProductModel& model, TaskClassType task_class) {
  EventOrigin origin;
  for (const auto& task : model.Tasks())
    if (task.Class == task_class) {
      origin = {task.TaskId.Id, 0, task_class, task.Name};
      break;
    }
  if (origin.persistent_id == 0) return origin;
  for (const auto& run : model.RuntimeList())
    if (run.TaskId.Id == origin.persistent_id) origin.runtime_id = run.RuntimeTaskId.Id;
  return origin;
}

std::string NotStoredText(int event_id, const std::string& reason) {
  return "The event " + std::to_string(event_id) + " was not stored in the event log: " + reason;
}

// Works on a copy, because the caller's event is const and ScriptedEvent::Of leaves the run at 0.
void EventOutlet::Publish(const EventOrigin& origin, const ScriptedEvent& event) const {
  ScriptedEvent sent = event;
  sent.runtime_task_id = origin.runtime_id;
  events_->Publish(sent);
}

// The event's own task takes precedence over the cause. For a quarantine event raised by an ODS
// scan, the origin is not a scanning task, so the error event goes out under the scan's
// identifiers.
void EventOutlet::PublishNotStored(const EventOrigin& origin,
                                   const std::optional<EventOrigin>& cause, int event_id,
                                   const std::string& reason) const {
  const auto scanning = [](const EventOrigin& task) {
    return task.task_class == BLIface::Task::TaskClass::ODS ||
           task.task_class == BLIface::Task::TaskClass::OAS;
  };
  const EventOrigin* concerned = scanning(origin) ? &origin : nullptr;
  if (!concerned && cause && scanning(*cause)) concerned = &*cause;
  if (!concerned) return;  // traced already
  const std::wstring info = CommonFiles::conv::ConvertStringW()(NotStoredText(event_id, reason));
  if (concerned->task_class == BLIface::Task::TaskClass::ODS)
    Publish(*concerned,
            ScriptedEvent::Of(VE::EventType::etODSTaskErrorEvent,
                              VE::ODSTaskErrorEventData(VE::ODSTaskErrorReason::Unknown, info),
                              concerned->persistent_id));
  else
    Publish(*concerned,
            ScriptedEvent::Of(VE::EventType::etOASTaskErrorEvent,
                              VE::OASTaskErrorEventData(VE::OASTaskErrorReason::Unknown, info),
                              concerned->persistent_id));
}

}  // namespace Standins
