// The handler of the wait-events command: every event of every connection is
// numbered (0, 1, ... across connections), its user names are patched in,
// and it is written as one record to standard output or a file. Any error the
// event protocol reports on the event manager's delivery ends the wait
// through the shutdown functor (ForConnection).
//
// Everything but construction and destruction runs on the network loop
// thread, one call at a time, so the counter, the kept events and the stream
// take no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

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
                                         EventManagerIface::Events::Ievent_protocolAsyncHandlers>,
      public std::enable_shared_from_this<CallbackEventHandler> {
 public:
  // `shutdown` and `fail` must not be empty. The output is opened as
  // EventRecordWriter opens it (and fails as it fails); an event the output
  // does not take goes to `fail` (the command fails) and ends the wait.
  CallbackEventHandler(std::function<void()> shutdown, FailFn fail, const std::string& file_name,
                       Loom::SerializeUtil::DataFormat::Type format,
                       std::ostream& standard_output = std::cout,
                       std::ostream& standard_error = std::cerr);
  // Writes out the events still kept; a failure then is only lost.
  ~CallbackEventHandler();
  CallbackEventHandler(const CallbackEventHandler&) = delete;
  CallbackEventHandler& operator=(const CallbackEventHandler&) = delete;

  // Without a scheduler the record is written at once. With one (the loop's,
  // FlushWhenIdle) the event is kept and its record written when the loop is
  // next idle: the event manager waits for each event's acknowledgement
  // before it sends the next, and the acknowledgement leaves when this
  // returns, so the record is made while the next event is on its way rather
  // than before it may be sent.
  template <class Payload>
  void HandleEvent(Vigil::Events::EventType::Type id, const Payload& payload,
                   Loom::protocol::id_t task_id) {
    if (!schedule_) return Write(id, payload, task_id);
    kept_.push_back(
        [this, id, event = payload, task_id]() mutable { Write(id, std::move(event), task_id); });
    if (kept_.size() >= kMostKeptEvents) {
      // A loop that is never idle (the next event always there before it
      // looks) must not keep events without bound.
      try {
        WriteKept();
      } catch (const application_error& error) {
        fail_(error);
      }
      return;
    }
    if (write_scheduled_) return;
    write_scheduled_ = true;
    schedule_([this] {
      write_scheduled_ = false;
      WriteKept();
    });
  }

  void OnError(const Loom::protocol::Error&) { shutdown_(); }

  // The handler of one connection of the listener (AsyncClientEventListener
  // makes one per connection, in the order it accepts them): the first is
  // the event manager's delivery, whose every error ends the wait as the
  // event protocol's errors do (OnError); any later one is another peer's,
  // whose errors (garbage, an event that does not decode, an unknown event,
  // command or IPC request) close that connection alone. The handler must
  // be held by a shared_ptr.
  std::shared_ptr<EventManagerIface::Events::Ievent_protocolAsyncHandlers> ForConnection(
      const CommonFiles::Transport::AsyncTransportWeakP& transport);

  // Events kept at most; the next one has them all written at once.
  static constexpr std::size_t kMostKeptEvents = 1024;

  // Kept events and buffered records are written through `schedule`, which
  // runs what it is given later on the same thread (Net::Manager::WhenIdle).
  void FlushWhenIdle(EventRecordWriter::Scheduler schedule);
  // Writes the kept events and the buffered records out
  // (EventRecordWriter::Flush).
  void Flush();

  // Events whose records have been made.
  std::uint64_t EventsHandled() const { return output_.EventsHandled(); }

 private:
  // The payload by value: the kept event's copy is moved in (see
  // EventRecordWriter::Write).
  template <class Payload>
  void Write(Vigil::Events::EventType::Type id, Payload payload, Loom::protocol::id_t task_id) {
    try {
      output_.Write(id, std::move(payload), task_id);
    } catch (const application_error& error) {
      fail_(error);
    }
  }
  // Makes the records of the kept events, in order, then flushes the output
  // once; a failed flush throws EventRecordWriter's application_error.
  void WriteKept();

  EventRecordWriter output_;
  std::function<void()> shutdown_;
  FailFn fail_;
  EventRecordWriter::Scheduler schedule_;
  bool write_scheduled_ = false;
  // Events received and acknowledged whose records are not made yet.
  std::vector<std::function<void()>> kept_;
  // The flush the output asked for while the kept events were written.
  std::function<void()> flush_;
  // The event manager's delivery, the first connection, has been accepted.
  bool delivery_accepted_ = false;
};
