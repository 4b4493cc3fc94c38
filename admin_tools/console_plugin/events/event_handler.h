// The handler of the wait-events command: every event of every connection is
// numbered (0, 1, ... across connections), its user names are patched in,
// and it is written as one record to standard output or a file. Any error the
// event protocol reports ends the wait through the shutdown functor.
//
// Everything but construction and destruction runs on the network loop
// thread, one call at a time, so the counter and the stream take no lock.
#pragma once

#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "admin_tools/console_plugin/events/event_serializer.h"
#include "admin_tools/console_plugin/events/pw_utils.h"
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
  // `shutdown` must not be empty. An empty `file_name` writes to standard
  // output; otherwise the file is truncated or created, and application_error
  // "Couldn't open for output the file %1%." is thrown before anything is
  // written when it cannot be. The waiting line goes to standard error; with
  // XML the declaration line goes first to the output.
  CallbackEventHandler(std::function<void()> shutdown, const std::string& file_name,
                       Loom::SerializeUtil::DataFormat::Type format, std::ostream& standard_output = std::cout,
                       std::ostream& standard_error = std::cerr);

  template <class Payload>
  void HandleEvent(Vigil::Events::EventType::Type id, const Payload& payload,
                   Loom::protocol::id_t task_id) {
    Payload copy(payload);
    Vigil::PwUtils::PatchUserNames(copy);
    const long now = static_cast<long>(std::time(nullptr));
    const std::uint64_t number = counter_++;
    console_events::SaveEvent(*os_, format_, id, copy, static_cast<unsigned int>(task_id),
                              static_cast<unsigned int>(number), now);
  }

  void OnError(const Loom::protocol::Error&) { shutdown_(); }

  std::uint64_t EventsHandled() const { return counter_; }

 private:
  Loom::SerializeUtil::DataFormat::Type format_;
  std::ostream* os_;
  std::unique_ptr<std::ofstream> file_;
  std::uint64_t counter_ = 0;
  std::function<void()> shutdown_;
};
