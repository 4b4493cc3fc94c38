/*
 * Turns typed calls into IPC events on the sending end of a link, and incoming events back into
 * handler calls on the receiving end. Start ties a server object to a protocol server, which
 * passes it requests; the event id alone selects the body type to read and the handler operation
 * to call. On the sending end, the link object makes one client and shares it with the events
 * object, which serializes the argument and sends it under the matching id. Both ends depend on
 * the same id and body type pairs, and a mismatch would not be caught at compile time.
 */
#include "supervisor/src/supervisor/protocol/watchdog_in.h"

#include <utility>

namespace Loom {
namespace Supervisor {

using fabric::Serialization::ConstContainerPtr;
using protocol::Error;

WatchdogIn<protocol::AsyncServer>::WatchdogIn(const IWatchdogInAsyncHandlersP& handler)
    : handler_(handler) {}

std::shared_ptr<WatchdogIn<protocol::AsyncServer>> WatchdogIn<protocol::AsyncServer>::Start(
    const CommonFiles::Transport::AsyncTransportWeakP& transport,
    const IWatchdogInAsyncHandlersP& handler) {
  // The constructor is private, so make_shared cannot be used here.
  std::shared_ptr<WatchdogIn> self(new WatchdogIn(handler));
  auto server = std::make_shared<protocol::AsyncServer>();
  // Set before Init, because requests can arrive once the transport is attached and their answers
  // go out through server_. The pointer is weak, so the two objects do not own each other in a
  // cycle.
  self->server_ = server;
  // From here the protocol server keeps itself, and through it this object,
  // alive while the link can deliver.
  server->Init(self, transport);
  return self;
}

void WatchdogIn<protocol::AsyncServer>::OnIPCEvent(id_t event_id, id_t unique_id,
                                                   const ConstContainerPtr& body) {
  // The lambdas borrow the handler by reference; handler_ keeps it alive as long as this object
  // exists.
  IWatchdogInAsyncHandlers& h = *handler_;
  switch (event_id) {
    case WatchdogInEvents::StartTaskProcess:
      return ServeIPCEvent<Settings::WatchdogStartTaskData>(
          event_id, unique_id, body,
          [&h](const Settings::WatchdogStartTaskData& r) { h.IPCEventStartTaskProcess(r); });
    case WatchdogInEvents::StopTaskProcess:
      return ServeIPCEvent<Settings::TaskProcessIdData>(
          event_id, unique_id, body,
          [&h](const Settings::TaskProcessIdData& r) { h.IPCEventStopTaskProcess(r); });
    case WatchdogInEvents::InitResult:
      return ServeIPCEvent<Settings::CommandError>(
          event_id, unique_id, body,
          [&h](const Settings::CommandError& r) { h.IPCEventInitResult(r); });
    case WatchdogInEvents::Ping:
      // Whatever the body holds, it is not looked at.
      return ServeIPCEvent(event_id, unique_id, [&h] { h.IPCEventPing(); });
    default:
      // Event id 5, for example, matches no case and is answered with status 7 without its body
      // being read.
      return Refuse(protocol::ReqType::IPCEvent, event_id, unique_id, Error::BadMessage,
                    detail::kUnknownIpcEvent);
  }
}

void WatchdogIn<protocol::AsyncServer>::OnIPCCommand(id_t command_id, id_t unique_id,
                                                     const ConstContainerPtr&) {
  Refuse(protocol::ReqType::IPCCommand, command_id, unique_id, Error::BadMessage,
         detail::kUnknownIpcCommand);
}

void WatchdogIn<protocol::AsyncServer>::Report(const Error& error) { handler_->OnError(error); }

namespace {

template <class Body>
ConstContainerPtr BodyOf(const Body& value) {
  // Runs while the arguments of SendIPCEvent are evaluated, so if serialization throws, the
  // exception reaches the caller and nothing is sent.
  auto body = protocol::create_container();
  protocol::def_serialize(value, body);
  return body;
}

}  // namespace

WatchdogInIPCEventsAsync::WatchdogInIPCEventsAsync(protocol::IAsyncClientP client)
    : client_(std::move(client)) {}

void WatchdogInIPCEventsAsync::StartTaskProcess(const Settings::WatchdogStartTaskData& request,
                                                Callback done) {
  client_->SendIPCEvent(WatchdogInEvents::StartTaskProcess, BodyOf(request), std::move(done));
}

void WatchdogInIPCEventsAsync::StopTaskProcess(const Settings::TaskProcessIdData& request,
                                               Callback done) {
  client_->SendIPCEvent(WatchdogInEvents::StopTaskProcess, BodyOf(request), std::move(done));
}

void WatchdogInIPCEventsAsync::InitResult(const Settings::CommandError& result, Callback done) {
  client_->SendIPCEvent(WatchdogInEvents::InitResult, BodyOf(result), std::move(done));
}

void WatchdogInIPCEventsAsync::Ping(Callback done) {
  client_->SendIPCEvent(WatchdogInEvents::Ping, protocol::create_container(), std::move(done));
}

// Members are initialized in declaration order, so client_ is already set when events_ copies it.
WatchdogIn<protocol::AsyncClient>::WatchdogIn(CommonFiles::Transport::AsyncTransportP transport)
    : client_(std::make_shared<protocol::AsyncClient>(std::move(transport))), events_(client_) {}

}  // namespace Supervisor
}  // namespace Loom
