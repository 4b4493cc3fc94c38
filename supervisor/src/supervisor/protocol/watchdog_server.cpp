#include "supervisor/src/supervisor/protocol/watchdog_server.h"

namespace Loom {
namespace Supervisor {
namespace detail {

using fabric::Serialization::ConstContainerPtr;
using protocol::Error;
using protocol::ReqType;

void WatchdogServerBase::OnCommand(id_t, id_t command_id, id_t, id_t, id_t unique_id,
                                   const ConstContainerPtr&) {
  Refuse(ReqType::Command, command_id, unique_id, Error::BadMessage, kCommandsNotAllowed);
}

void WatchdogServerBase::OnEvent(id_t, id_t event_id, id_t, id_t, id_t unique_id,
                                 const ConstContainerPtr&) {
  Refuse(ReqType::Event, event_id, unique_id, Error::BadMessage, kEventsNotAllowed);
}

void WatchdogServerBase::OnError(const Error& error) {
  if (!error.IsError()) return;
  // The protocol server may outlive its link; once the link has failed, a
  // late reply is reported instead of being dropped unseen.
  if (error.Code() == Error::TransportError || error.Code() == Error::PeerClosed) closed_ = true;
  Report(error);
}

std::shared_ptr<protocol::AsyncServer> WatchdogServerBase::LiveServer() const {
  if (closed_) return nullptr;
  return server_.lock();
}

void WatchdogServerBase::Refuse(ReqType::Type type, id_t id, id_t unique_id, Error::type_t code,
                                const std::string& text) {
  Report(Error(code, text));
  AnswerStatus(type, id, unique_id, code);
}

void WatchdogServerBase::AnswerStatus(ReqType::Type type, id_t id, id_t unique_id,
                                      Error::type_t status) {
  std::shared_ptr<protocol::AsyncServer> server = LiveServer();
  if (!server) return Report(Error(Error::TransportError, kClosedByClient));
  switch (type) {
    case ReqType::Command: return server->SendStatusCommand(id, unique_id, status);
    case ReqType::Event: return server->SendStatusEvent(id, unique_id, status);
    case ReqType::IPCCommand: return server->SendStatusIPCCommand(id, unique_id, status);
    default: return server->SendStatusIPCEvent(id, unique_id, status);
  }
}

}  // namespace detail
}  // namespace Supervisor
}  // namespace Loom
