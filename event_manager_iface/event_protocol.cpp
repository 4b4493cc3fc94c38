#include "event_manager_iface/event_protocol.h"

#include <cassert>
#include <exception>
#include <stdexcept>
#include <string>

#include "Loom/protocol/payload.h"
#include "event_manager_iface/em_trace.h"

namespace EventManagerIface {
namespace Events {

using Loom::protocol::AsyncServer;
using Loom::protocol::Error;
namespace fs = fabric::Serialization;

void Ievent_protocolAsyncHandlers::OnUnknownCommand(id_t, id_t id, id_t, id_t, id_t unique_id,
                                                    const fs::ConstContainerPtr&,
                                                    const std::weak_ptr<AsyncServer>& server) {
  OnError(Error(Error::BadMessage, "Unknown command received"));
  if (auto s = server.lock()) s->SendStatusCommand(id, unique_id, Error::BadMessage);
}

void Ievent_protocolAsyncHandlers::OnUnknownEvent(id_t, id_t id, id_t, id_t, id_t unique_id,
                                                  const fs::ConstContainerPtr&,
                                                  const std::weak_ptr<AsyncServer>& server) {
  OnError(Error(Error::BadMessage, "Unknow event received"));
  if (auto s = server.lock()) s->SendStatusEvent(id, unique_id, Error::BadMessage);
}

std::shared_ptr<event_protocol<AsyncServer>> event_protocol<AsyncServer>::Start(
    const CommonFiles::Transport::AsyncTransportWeakP& transport,
    const Ievent_protocolAsyncHandlersP& handler) {
  assert(handler);
  std::shared_ptr<event_protocol> self(new event_protocol());
  self->handler_ = handler;
  auto server = std::make_shared<AsyncServer>();
  self->server_ = server;
  server->Init(self, transport);
  return self;
}

namespace {

// Every event that no handler operation gets is traced with the reason, so
// that none goes unnoticed whatever the handler makes of the report.
void TraceDropped(id_t protocol_id, id_t id, id_t task_id, id_t unique_id, const char* name,
                  const std::string& reason) {
  SPOOR_TRACE(detail::EmTrace, spoor::TraceLevel::Error)
      << "event " << id << " (" << name << ") of task " << task_id << ", protocol "
      << protocol_id << ", request " << unique_id << " dropped: " << reason;
}

// Reads the payload; on failure traces, reports and answers status 5 and
// returns false. Besides the reader's serialization errors (fabric::Error),
// an enumeration number outside its table raises the enumeration's error
// (Loom/settings/enum_value.h); any other exception counts as well, since
// every request must be acknowledged.
template <class Payload>
bool ReadPayload(Payload& data, const fs::ConstContainerPtr& payload, id_t id, id_t task_id,
                 id_t unique_id, const char* name, Ievent_protocolAsyncHandlers& handler,
                 const std::weak_ptr<AsyncServer>& server) {
  std::string reason;
  try {
    if (!payload) throw std::runtime_error("the event has no payload");
    Loom::protocol::def_deserialize(data, payload);
    return true;
  } catch (const std::exception& e) {
    reason = e.what();
  }
  TraceDropped(kEventProtocolId, id, task_id, unique_id, name, "Can`t deserialize:" + reason);
  handler.OnError(Error(Error::ProcessingError, "Can`t deserialize:" + reason));
  if (auto s = server.lock()) s->SendStatusEvent(id, unique_id, Error::ProcessingError);
  return false;
}

}  // namespace

void event_protocol<AsyncServer>::OnEvent(id_t protocol_id, id_t id, id_t task_id,
                                          id_t runtime_task_id, id_t unique_id,
                                          const fs::ConstContainerPtr& payload) {
  if (protocol_id == kEventProtocolId) {
    switch (id) {
#define HALVGARD_EVENT_DISPATCH_(event_id, name, suffix, payload_type)                          \
  case event_id: {                                                                              \
    payload_type data;                                                                          \
    if (!ReadPayload(data, payload, id, task_id, unique_id, name, *handler_, server_)) return;  \
    try {                                                                                       \
      handler_->Event##suffix(id, task_id, runtime_task_id, data);                              \
    } catch (const std::exception& e) {                                                         \
      TraceDropped(protocol_id, id, task_id, unique_id, name,                                   \
                   std::string("the handler failed: ") + e.what());                             \
      throw;                                                                                    \
    }                                                                                           \
    if (auto s = server_.lock()) s->SendStatusEvent(id, unique_id, Error::NoError);             \
    return;                                                                                     \
  }
      HALVGARD_EVENT_TABLE(HALVGARD_EVENT_DISPATCH_)
#undef HALVGARD_EVENT_DISPATCH_
      default:
        break;
    }
  }
  TraceDropped(protocol_id, id, task_id, unique_id, "unknown",
               protocol_id == kEventProtocolId ? "no such event" : "another protocol");
  handler_->OnUnknownEvent(protocol_id, id, task_id, runtime_task_id, unique_id, payload, server_);
}

void event_protocol<AsyncServer>::OnCommand(id_t protocol_id, id_t id, id_t task_id,
                                            id_t runtime_task_id, id_t unique_id,
                                            const fs::ConstContainerPtr& payload) {
  void (Ievent_protocolAsyncHandlers::*operation)(const Ievent_protocolAsyncHandlers::Responder&) =
      nullptr;
  if (protocol_id == kEventProtocolId) {
    if (id == kCommandStop) operation = &Ievent_protocolAsyncHandlers::CommandStop;
    if (id == kCommandPause) operation = &Ievent_protocolAsyncHandlers::CommandPause;
    if (id == kCommandResume) operation = &Ievent_protocolAsyncHandlers::CommandResume;
  }
  if (!operation) {
    handler_->OnUnknownCommand(protocol_id, id, task_id, runtime_task_id, unique_id, payload,
                               server_);
    return;
  }
  auto self = shared_from_this();
  ((*handler_).*operation)([self, id, unique_id] { self->RespSpecial(id, unique_id); });
}

void event_protocol<AsyncServer>::RespSpecial(id_t id, id_t unique_id) {
  auto server = server_.lock();
  if (!server) {
    handler_->OnError(Error(Error::TransportError, "Connection has been already closed by client"));
    return;
  }
  server->SendCommandRes(id, unique_id, Loom::protocol::create_container());
}

void event_protocol<AsyncServer>::OnIPCCommand(id_t id, id_t unique_id,
                                               const fs::ConstContainerPtr&) {
  handler_->OnError(Error(Error::BadMessage, "Unknow IPC comannd received"));
  if (auto s = server_.lock()) s->SendStatusIPCCommand(id, unique_id, Error::BadMessage);
}

void event_protocol<AsyncServer>::OnIPCEvent(id_t id, id_t unique_id,
                                             const fs::ConstContainerPtr&) {
  handler_->OnError(Error(Error::BadMessage, "Unknow IPC event received"));
  if (auto s = server_.lock()) s->SendStatusIPCEvent(id, unique_id, Error::BadMessage);
}

void event_protocol<AsyncServer>::OnError(const Error& error) {
  if (!error.IsError()) return;
  // From the request server, BadMessage means a packet that is no request
  // at all (its header does not decode, its type is none of the four): the
  // stream is out of step and whatever follows is noise, as after a failed
  // stream.
  if (error.Code() == Error::TransportError || error.Code() == Error::BadMessage) {
    // The stream itself failed (a packet above the limit, a read or write
    // error) or carries no requests: nothing more can be read from it. Only
    // this connection ends; the handler hears of it apart from the errors it
    // acts on, so that one broken peer cannot end what the others deliver
    // unless the handler says so.
    SPOOR_TRACE(detail::EmTrace, spoor::TraceLevel::Error)
        << "delivery connection closed: " << error.Descr();
    if (auto server = server_.lock()) server->Shutdown();
    handler_->OnConnectionFailed(error);
    return;
  }
  handler_->OnError(error);
}

}  // namespace Events
}  // namespace EventManagerIface
