// The main supervisor's handler of one control connection: each command
// becomes calls on the product manager and its products, answered through
// the reply callback (at once, or when the product layer reports).
//
// Who may do what is decided per command from the caller's credentials: the
// commands that change what runs as root (RegisterProduct,
// UnregisterProduct, SetProductSettings, Start/StopProduct,
// Start/StopTaskProcess, Stop) are served to root only; the service's user
// and group, admitted at the connection, may only ask (lists, state,
// settings, addresses). A refusal is traced with the caller's pid, uid and
// gid and answered with AccessDenied (4): StartTaskProcess as ResultData{-1,
// 4}, Stop as a CommandError body.
//
// A registry failure (a full disk, say) is answered as ExecutionError (2)
// with the cause as the message, whatever the command.
//
// Failure replies, sent at once when the product layer throws
// CommonFiles::Exception (a missing product or task process, a shutdown in
// progress, a registry failure):
//
//   StartTaskProcess  ResultData{-1, 7}     GetBLAddress       "" with 9
//   StopTaskProcess   12                    GetProductSettings default ProductData, 7
//   GetTaskProcessList empty list, 7        SetProductSettings 7
//   RegisterProduct   6                     GetProductList     empty list, 7
//   Unregister/Start/StopProduct 7          GetProductState    state 1 (Stopped)
#pragma once

#include <memory>

#include "libnet/poll_interfaces.h"
#include "supervisor/src/supervisor/product/product_manager.h"
#include "supervisor/src/supervisor/protocol/supervisor_server.h"
#include "supervisor/src/supervisor/storage/storage.h"

namespace Loom {
namespace Supervisor {

class CommandsHandler : public ISupervisorAsyncHandlers,
                        public std::enable_shared_from_this<CommandsHandler> {
 public:
  CommandsHandler(std::shared_ptr<IStorage> storage, std::weak_ptr<Net::IPoller> poller,
                  std::shared_ptr<ProductManager> product_manager);

  void CommandStartTaskProcess(const PeerCredentials& peer, id_t first_id, id_t second_id,
                               const Settings::StartTaskProcessData& request,
                               ReplyFn<Settings::ResultData> reply) override;
  void CommandStopTaskProcess(const PeerCredentials& peer, id_t first_id, id_t second_id,
                              const Settings::TaskProcessIdData& request,
                              ReplyFn<Settings::CommandError> reply) override;
  void CommandGetTaskProcessList(const PeerCredentials& peer, id_t first_id, id_t second_id,
                                 const Settings::ProductIdData& request,
                                 ReplyFn<Settings::TaskListResultData> reply) override;
  void CommandRegisterProduct(const PeerCredentials& peer, id_t first_id, id_t second_id,
                              const Settings::ProductData& request,
                              ReplyFn<Settings::CommandError> reply) override;
  void CommandUnregisterProduct(const PeerCredentials& peer, id_t first_id, id_t second_id,
                                const Settings::ProductIdData& request,
                                ReplyFn<Settings::CommandError> reply) override;
  void CommandGetBLAddress(const PeerCredentials& peer, id_t first_id, id_t second_id,
                           const Settings::ProductIdData& request,
                           ReplyFn<Settings::BLAddress> reply) override;
  void CommandStartProduct(const PeerCredentials& peer, id_t first_id, id_t second_id,
                           const Settings::ProductIdData& request,
                           ReplyFn<Settings::CommandError> reply) override;
  void CommandStopProduct(const PeerCredentials& peer, id_t first_id, id_t second_id,
                          const Settings::ProductIdData& request,
                          ReplyFn<Settings::CommandError> reply) override;
  void CommandGetProductSettings(const PeerCredentials& peer, id_t first_id, id_t second_id,
                                 const Settings::ProductIdData& request,
                                 ReplyFn<Settings::ProductResultData> reply) override;
  void CommandSetProductSettings(const PeerCredentials& peer, id_t first_id, id_t second_id,
                                 const Settings::ProductData& request,
                                 ReplyFn<Settings::CommandError> reply) override;
  void CommandGetProductList(const PeerCredentials& peer, id_t first_id, id_t second_id,
                             ReplyFn<Settings::ProductListResultData> reply) override;
  void CommandGetProductState(const PeerCredentials& peer, id_t first_id, id_t second_id,
                              const Settings::ProductIdData& request,
                              ReplyFn<Settings::TaskProcessStateData> reply) override;
  // Raises StopSupervisor carrying `reply`, which the shutdown calls once
  // every product has stopped. A Stop after the first is never answered.
  void CommandStop(const PeerCredentials& peer, ReplyFn<Settings::CommandError> reply) override;

  // A closed connection is traced at debug level; anything else as an error.
  void OnError(const protocol::Error& error) override;

 private:
  std::shared_ptr<IStorage> storage_;
  std::weak_ptr<Net::IPoller> poller_;
  std::shared_ptr<ProductManager> product_manager_;
};

}  // namespace Supervisor
}  // namespace Loom
