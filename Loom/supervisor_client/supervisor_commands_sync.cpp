/*
 * Turns each supervisor command into one blocking exchange over a shared client. The methods that
 * take a request only pair a command id with their request and reply types and go through Send.
 * GetProductList has no request object, and the two Stop overloads call the client directly
 * because their answer may have no body. Supervisor<protocol::SyncClient> builds the client on a
 * transport and hands it to the stub.
 */
#include "Loom/supervisor_client/supervisor_commands_sync.h"

#include "Loom/protocol/payload.h"
#include "fabric/serialization/container.h"
#include "fabric/serialization/tag.h"

#include <utility>

namespace Loom {
namespace Supervisor {

SupervisorCommandsSync::SupervisorCommandsSync(unsigned long long first_id,
                                               unsigned long long second_id,
                                               protocol::ISyncClientP client)
    : first_id_(first_id), second_id_(second_id), client_(std::move(client)) {}

// The definition can stay out of the header because the template is private and only the methods
// below instantiate it.
template <class Request, class Reply>
void SupervisorCommandsSync::Send(Commands::Id command, const Request& request, Reply& reply) {
  // A copy keeps the client alive for the whole call.
  protocol::ISyncClientP client = client_;
  protocol::SyncClientHelpers::SendCommand(client, Commands::kProtocolId, command, first_id_,
                                           second_id_, request, reply);
}

void SupervisorCommandsSync::GetBLAddress(const Settings::ProductIdData& request,
                                          Settings::BLAddress& reply) {
  Send(Commands::GetBLAddress, request, reply);
}

void SupervisorCommandsSync::RegisterProduct(const Settings::ProductData& request,
                                             Settings::CommandError& reply) {
  Send(Commands::RegisterProduct, request, reply);
}

void SupervisorCommandsSync::UnregisterProduct(const Settings::ProductIdData& request,
                                               Settings::CommandError& reply) {
  Send(Commands::UnregisterProduct, request, reply);
}

void SupervisorCommandsSync::StartProduct(const Settings::ProductIdData& request,
                                          Settings::CommandError& reply) {
  Send(Commands::StartProduct, request, reply);
}

void SupervisorCommandsSync::StopProduct(const Settings::ProductIdData& request,
                                         Settings::CommandError& reply) {
  Send(Commands::StopProduct, request, reply);
}

void SupervisorCommandsSync::GetTaskProcessList(const Settings::ProductIdData& request,
                                                Settings::TaskListResultData& reply) {
  Send(Commands::GetTaskProcessList, request, reply);
}

void SupervisorCommandsSync::GetProductSettings(const Settings::ProductIdData& request,
                                                Settings::ProductResultData& reply) {
  Send(Commands::GetProductSettings, request, reply);
}

void SupervisorCommandsSync::GetProductList(Settings::ProductListResultData& reply) {
  // Send needs a request object, so this calls the overload without one and makes its own copy of
  // the client pointer.
  protocol::ISyncClientP client = client_;
  protocol::SyncClientHelpers::SendCommand(client, Commands::kProtocolId,
                                           Commands::GetProductList, first_id_, second_id_,
                                           reply);
}

void SupervisorCommandsSync::GetProductState(const Settings::ProductIdData& request,
                                             Settings::TaskProcessStateData& reply) {
  Send(Commands::GetProductState, request, reply);
}

void SupervisorCommandsSync::Stop() {
  protocol::ISyncClientP client = client_;
  // The returned body is dropped unread, so an answer without a body, or with bytes that form no
  // container, still counts as success. A non-zero status throws from SendCommand.
  client->SendCommand(Commands::kProtocolId, Commands::Stop, first_id_, second_id_,
                      protocol::create_container());
}

void SupervisorCommandsSync::Stop(Settings::CommandError& reply) {
  protocol::ISyncClientP client = client_;
  const fabric::Serialization::ConstContainerPtr body = client->SendCommand(
      Commands::kProtocolId, Commands::Stop, first_id_, second_id_, protocol::create_container());
  // The caller's object may hold an earlier error, so it is set to Ok first; an answer with an
  // empty body then leaves Ok.
  reply = Settings::CommandError();
  // A serialized object carries the version tag, so the tag tells a CommandError from an empty
  // container.
  if (body && body->Exists(fabric::Serialization::kVersionTag))
    protocol::def_deserialize(reply, body);
}

// client_ is built before commands_, in the order of declaration. With the members swapped, the
// stub would copy a pointer that is not yet constructed.
Supervisor<protocol::SyncClient>::Supervisor(CommonFiles::Transport::SyncTransportP transport)
    : client_(std::make_shared<protocol::SyncClient>(std::move(transport))),
      commands_(0, 0, client_) {}

}  // namespace Supervisor
}  // namespace Loom
