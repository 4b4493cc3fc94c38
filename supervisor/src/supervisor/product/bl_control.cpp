/*
 * Sends two kinds of event and a stop command over an async transport. One client is built on the
 * transport and shared by the event part and the command part, which add their task ids to each
 * message. Events carry a serialized body and report through a single callback, while the command
 * takes separate callbacks for reply and error.
 */
#include "supervisor/src/supervisor/product/bl_control.h"

#include <utility>

#include "Loom/protocol/payload.h"

namespace Loom {
namespace Supervisor {

namespace {

// Serializes into a new container, so the message does not refer to the caller's data.
template <class Body>
fabric::Serialization::ConstContainerPtr BodyOf(const Body& value) {
  auto body = protocol::create_container();
  protocol::def_serialize(value, body);
  return body;
}

}  // namespace

BLControlFacadeEventsAsync::BLControlFacadeEventsAsync(protocol::IAsyncClientP client)
    : client_(std::move(client)) {}

void BLControlFacadeEventsAsync::ProcessFinished(const Settings::TaskProcessIdData& data,
                                                 protocol::IAsyncClient::ErrorCallback done) {
  client_->SendEvent(BLControl::kInterfaceId, BLControl::kProcessFinished, task_id_,
                     runtime_task_id_, BodyOf(data), std::move(done));
}

void BLControlFacadeEventsAsync::ProcessFailed(const Settings::ResultData& data,
                                               protocol::IAsyncClient::ErrorCallback done) {
  client_->SendEvent(BLControl::kInterfaceId, BLControl::kProcessFailed, task_id_,
                     runtime_task_id_, BodyOf(data), std::move(done));
}

BLControlFacadeCommandsAsync::BLControlFacadeCommandsAsync(protocol::IAsyncClientP client)
    : client_(std::move(client)) {}

void BLControlFacadeCommandsAsync::Stop(std::function<void()> reply,
                                        protocol::IAsyncClient::ErrorCallback error) {
  // Stop has no arguments, so its body is an empty container.
  protocol::AsyncClientHelpers::SendCommand(client_, BLControl::kInterfaceId, BLControl::kStop,
                                            task_id_, runtime_task_id_, protocol::create_container(), std::move(reply),
                                            std::move(error));
}

// events_ and commands_ copy client_, so it has to be declared before them: members are
// initialized in order of declaration.
BLControlFacade<protocol::AsyncClient>::BLControlFacade(
    CommonFiles::Transport::AsyncTransportP transport)
    : client_(std::make_shared<protocol::AsyncClient>(std::move(transport))),
      events_(client_),
      commands_(client_) {}

}  // namespace Supervisor
}  // namespace Loom
