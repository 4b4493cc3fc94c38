// The handler of the wait-events command: every event of every connection is
// numbered (0, 1, ... across connections), its user names are patched in,
// and it is written as one record to standard output or a file. Any error the
// event protocol reports ends the wait through the shutdown functor.
//
// Everything but construction and destruction runs on the network loop
// thread, one call at a time, so the counter and the stream take no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <iostream>
#include <string>

#include "admin_tools/console_plugin/events/event_record_writer.h"
#include "event_manager_iface/event_protocol.h"

namespace Vigil {

// Turns each per-event operation of the handler interface into one call of
// Handler::HandleEvent(event identifier constant, payload, task id). Control
// commands are left unanswered; the wait goes on.
template <class Handler, class Interface>
class EventNotifierAdaptor : public Interface {
 public:
  using Responder = typename Interface::Responder;
  using id_t = Loom::protocol::id_t;

  void CommandStop(const Responder&) override {}
  void CommandPause(const Responder&) override {}
  void CommandResume(const Responder&) override {}

#define HALVGARD_ADAPT_EVENT_(id, name, suffix, payload)                                    \
  void Event##suffix(id_t, id_t task_id, id_t, const payload& data) override {              \
    static_cast<Handler*>(this)->HandleEvent(static_cast<Events::EventType::Type>(id), data, \
                                             task_id);                                      \
  }
  HALVGARD_EVENT_TABLE(HALVGARD_ADAPT_EVENT_)
#undef HALVGARD_ADAPT_EVENT_

  void OnError(const Loom::protocol::Error& error) override {
    static_cast<Handler*>(this)->OnError(error);
  }
};

}  // namespace Vigil

class CallbackEventHandler
    : public Vigil::EventNotifierAdaptor<CallbackEventHandler,
                                         EventManagerIface::Events::Ievent_protocolAsyncHandlers> {
 public:
  // `shutdown` and `fail` must not be empty. The output is opened as
  // EventRecordWriter opens it (and fails as it fails); an event the output
  // does not take goes to `fail` (the command fails) and ends the wait.
  CallbackEventHandler(std::function<void()> shutdown, FailFn fail, const std::string& file_name,
                       Loom::SerializeUtil::DataFormat::Type format,
                       std::ostream& standard_output = std::cout,
                       std::ostream& standard_error = std::cerr);

  template <class Payload>
  void HandleEvent(Vigil::Events::EventType::Type id, const Payload& payload,
                   Loom::protocol::id_t task_id) {
    try {
      output_.Write(id, payload, task_id);
    } catch (const application_error& error) {
      fail_(error);
    }
  }

  void OnError(const Loom::protocol::Error&) { shutdown_(); }

  // The records are flushed through `schedule` (EventRecordWriter).
  void FlushWhenIdle(EventRecordWriter::Scheduler schedule) {
    output_.FlushWhenIdle(std::move(schedule));
  }
  // Writes out the buffered records (EventRecordWriter::Flush).
  void Flush() { output_.Flush(); }

  std::uint64_t EventsHandled() const { return output_.EventsHandled(); }

 private:
  EventRecordWriter output_;
  std::function<void()> shutdown_;
  FailFn fail_;
};
