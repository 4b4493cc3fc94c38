// What an application implements to follow the product's events, and the
// adapter that feeds it from the event protocol's servers.
//
// IEventHandlers has one operation per event of the event table, named "On"
// and the table's suffix, in the table's order, taking the decoded payload
// and two header values: the persistent identifier of the task that raised
// the event, and the runtime task value, passed on as received. Besides:
// OnUnknownEventHandler for a request no decoder takes (another protocol, an
// identifier without a row) and OnErrorHandler for every error the
// connection reports.
//
// ClientEventHandler turns the event protocol server's calls into those
// operations. The event identifier is not passed on: the operation names the
// event. An unknown event is neither answered nor reported as an error. The
// event manager's Stop, Pause and Resume commands have no effect here and
// get no answer.
//
// An exception out of an application operation is the application's word
// that the connection's events are no longer wanted. The connection's server
// answers the event with status 5 rather than 0 and goes on reading; with a
// failure sink the adapter also hands the first such exception to it (the
// owner of the poll loop raises it out of the loop, ending the poll call) and
// from then on calls the application no more: the reports the failure itself
// causes, and the events that still arrive, are dropped (an event so dropped
// is answered with status 5 too).
//
// Everything runs on the poll-loop thread of the connections, one call at a
// time; the adapter keeps the application object alive as long as a
// connection's server holds the adapter.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "event_manager_iface/event_protocol.h"

namespace EventManagerIface {
namespace Events {

class IEventHandlers {
 public:
  virtual ~IEventHandlers() = default;

#define HALVGARD_EVENT_ON_(id, name, suffix, payload)                                 \
  virtual void On##suffix(const payload& data, unsigned long long task_id,           \
                          unsigned long long runtime_task_id) = 0;
  HALVGARD_EVENT_TABLE(HALVGARD_EVENT_ON_)
#undef HALVGARD_EVENT_ON_

  virtual void OnUnknownEventHandler(unsigned long long event_id, unsigned long long task_id,
                                     unsigned long long runtime_task_id) = 0;
  virtual void OnErrorHandler(const Loom::protocol::Error& error) = 0;
};

using IEventHandlersP = std::shared_ptr<IEventHandlers>;

template <class Handlers>
class ClientEventHandler : public Ievent_protocolAsyncHandlers {
 public:
  using FailureSink = std::function<void(std::exception_ptr)>;

  // `handlers` must not be empty. Without a sink, an application's
  // exception only makes the server answer status 5.
  explicit ClientEventHandler(std::shared_ptr<Handlers> handlers, FailureSink on_failure = {})
      : handlers_(std::move(handlers)), on_failure_(std::move(on_failure)) {}

  void CommandStop(const Responder&) override {}
  void CommandPause(const Responder&) override {}
  void CommandResume(const Responder&) override {}

#define HALVGARD_EVENT_FORWARD_(id, name, suffix, payload)                                \
  void Event##suffix(id_t, id_t task_id, id_t runtime_task_id, const payload& data) override { \
    Call([&] { handlers_->On##suffix(data, task_id, runtime_task_id); });                 \
  }
  HALVGARD_EVENT_TABLE(HALVGARD_EVENT_FORWARD_)
#undef HALVGARD_EVENT_FORWARD_

  void OnError(const Loom::protocol::Error& error) override {
    Call([&] { handlers_->OnErrorHandler(error); });
  }

  void OnUnknownEvent(id_t, id_t id, id_t task_id, id_t runtime_task_id, id_t,
                      const fabric::Serialization::ConstContainerPtr&,
                      const std::weak_ptr<Loom::protocol::AsyncServer>&) override {
    Call([&] { handlers_->OnUnknownEventHandler(id, task_id, runtime_task_id); });
  }

 private:
  template <class Operation>
  void Call(Operation operation) {
    if (failed_) throw std::runtime_error("the application takes no more events");
    try {
      operation();
    } catch (...) {
      if (on_failure_) {
        failed_ = true;
        on_failure_(std::current_exception());
      }
      throw;
    }
  }

  std::shared_ptr<Handlers> handlers_;
  FailureSink on_failure_;
  bool failed_ = false;  // only the loop's thread touches it
};

}  // namespace Events
}  // namespace EventManagerIface
