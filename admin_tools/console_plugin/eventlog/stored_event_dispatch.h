// The sink of the event-log query: every extracted row becomes the stored
// event object of its type, whose record is printed as XML or name=value
// text. A type outside the event table raises std::runtime_error
// "Invalid event type"; a record that does not decode raises its decoding
// error; the records printed before stay in the output.
#pragma once

#include <memory>
#include <ostream>
#include <stdexcept>

#include "admin_tools/console_plugin/events/event_handler.h"
#include "admin_tools/console_plugin/eventlog/stored_event_printer.h"
#include "event_storage/src/db_storage.h"
#include "event_storage/src/stored_events.h"

namespace Vigil {

// Rows to typed stored events: Handler::HandleEvent(shared_ptr<stored
// class>, instance identifier), one object per row, made from a copy of the
// row's bytes.
template <class Handler>
class EventNotifierAdaptor<Handler, EventStorage::IObjectNotifier>
    : public EventStorage::IObjectNotifier {
 public:
  void Receive(EventStorage::ID_t object_id, EventStorage::ID_t instance_id,
               const EventStorage::BinaryBuffer_t& record) override {
    switch (object_id) {
#define HALVGARD_STORED_DISPATCH_(id, name, suffix, payload)                              \
  case id:                                                                                \
    static_cast<Handler*>(this)->HandleEvent(                                             \
        std::make_shared<EventStorage::suffix>(EventStorage::BinaryBuffer_t(record)), instance_id); \
    return;
      HALVGARD_EVENT_TABLE(HALVGARD_STORED_DISPATCH_)
#undef HALVGARD_STORED_DISPATCH_
      default:
        break;
    }
    throw std::runtime_error("Invalid event type");
  }

 protected:
  ~EventNotifierAdaptor() = default;
};

}  // namespace Vigil

class NotifierImpl
    : public Vigil::EventNotifierAdaptor<NotifierImpl, Vigil::EventStorage::IObjectNotifier> {
 public:
  // In XML the declaration line is written (and flushed) at once, so it heads
  // the output even when no event comes.
  NotifierImpl(std::ostream& out, Loom::SerializeUtil::DataFormat::Type format);

  template <class Stored>
  void HandleEvent(std::shared_ptr<Stored> event, int instance_id) {
    const auto& box = event->GetObject();
    print_event(out_, format_, static_cast<Vigil::Events::EventType::Type>(event->GetObjectId()),
                box.EventData, static_cast<unsigned int>(box.Header.TaskId),
                static_cast<unsigned int>(box.Header.RuntimeTaskId), box.Header.TaskType,
                box.Header.TaskName, static_cast<unsigned int>(instance_id),
                static_cast<long>(box.Header.Date));
  }

 private:
  std::ostream& out_;
  Loom::SerializeUtil::DataFormat::Type format_;
};
