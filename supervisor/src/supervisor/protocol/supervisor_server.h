// The supervisor's control-command server: one object per accepted connection
// that decodes each command request (see sv_commands.h), calls the matching
// operation of the connection's handler and sends the handler's reply.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <memory>

#include "Loom/protocol/async_server.h"
#include "Loom/supervisor_protocol/sv_commands.h"
#include "Loom/supervisor_protocol/sv_types.h"
#include "common_files/transport/async_transport.h"
#include "libnet/local_socket.h"

namespace Loom {
namespace Supervisor {

// The process on the other end of a control connection, as the kernel
// recorded it when the connection was made. Control commands start programs
// with the supervisor's rights, so every operation gets it to decide whether
// this caller may ask.
typedef Net::PeerCredentials PeerCredentials;

// What the supervisor does with each control command. One handler serves one
// connection. Every command operation gets the caller's credentials, the two
// ids of the request (the caller's task and runtime task id; 0 and 0 from the
// control tools), the request and a reply callback.
//
// The reply callback may be called at once or later, from any thread, and
// answers the request once; a further call sends nothing and reports code 6
// to OnError. An operation that throws is reported to OnError with code 5 and,
// unless it had already replied, answered with status 5.
class ISupervisorAsyncHandlers {
 public:
  typedef protocol::id_t id_t;
  template <class Reply>
  using ReplyFn = std::function<void(Reply)>;

  virtual void CommandStartTaskProcess(const PeerCredentials& peer, id_t first_id,
                                       id_t second_id,
                                       const Settings::StartTaskProcessData& request,
                                       ReplyFn<Settings::ResultData> reply) = 0;
  virtual void CommandStopTaskProcess(const PeerCredentials& peer, id_t first_id, id_t second_id,
                                      const Settings::TaskProcessIdData& request,
                                      ReplyFn<Settings::CommandError> reply) = 0;
  virtual void CommandGetTaskProcessList(const PeerCredentials& peer, id_t first_id,
                                         id_t second_id, const Settings::ProductIdData& request,
                                         ReplyFn<Settings::TaskListResultData> reply) = 0;
  virtual void CommandRegisterProduct(const PeerCredentials& peer, id_t first_id, id_t second_id,
                                      const Settings::ProductData& request,
                                      ReplyFn<Settings::CommandError> reply) = 0;
  virtual void CommandUnregisterProduct(const PeerCredentials& peer, id_t first_id,
                                        id_t second_id, const Settings::ProductIdData& request,
                                        ReplyFn<Settings::CommandError> reply) = 0;
  virtual void CommandGetBLAddress(const PeerCredentials& peer, id_t first_id, id_t second_id,
                                   const Settings::ProductIdData& request,
                                   ReplyFn<Settings::BLAddress> reply) = 0;
  virtual void CommandStartProduct(const PeerCredentials& peer, id_t first_id, id_t second_id,
                                   const Settings::ProductIdData& request,
                                   ReplyFn<Settings::CommandError> reply) = 0;
  virtual void CommandStopProduct(const PeerCredentials& peer, id_t first_id, id_t second_id,
                                  const Settings::ProductIdData& request,
                                  ReplyFn<Settings::CommandError> reply) = 0;
  virtual void CommandGetProductSettings(const PeerCredentials& peer, id_t first_id,
                                         id_t second_id, const Settings::ProductIdData& request,
                                         ReplyFn<Settings::ProductResultData> reply) = 0;
  virtual void CommandSetProductSettings(const PeerCredentials& peer, id_t first_id,
                                         id_t second_id, const Settings::ProductData& request,
                                         ReplyFn<Settings::CommandError> reply) = 0;
  virtual void CommandGetProductList(const PeerCredentials& peer, id_t first_id, id_t second_id,
                                     ReplyFn<Settings::ProductListResultData> reply) = 0;
  virtual void CommandGetProductState(const PeerCredentials& peer, id_t first_id,
                                      id_t second_id, const Settings::ProductIdData& request,
                                      ReplyFn<Settings::TaskProcessStateData> reply) = 0;
  // Stop's reply: Ok is answered with an empty container (what every client
  // of Stop reads), anything else (a refusal) with the CommandError.
  virtual void CommandStop(const PeerCredentials& peer,
                           ReplyFn<Settings::CommandError> reply) = 0;

  // Failures of the connection and of requests; never called with code 0.
  virtual void OnError(const protocol::Error& error) = 0;

  // A request on another protocol id or with an id that is no control
  // command. By default: OnError code 7 "Unknown command received", then the
  // answer with status 7.
  virtual void OnUnknownCommand(id_t protocol_id, id_t command_id, id_t first_id, id_t second_id,
                                id_t unique_id,
                                const fabric::Serialization::ConstContainerPtr& body,
                                std::weak_ptr<protocol::AsyncServer> server);

  virtual ~ISupervisorAsyncHandlers() = default;
};

typedef std::shared_ptr<ISupervisorAsyncHandlers> ISupervisorAsyncHandlersP;

// The server object of one connection. The protocol server owns it; each
// pending reply callback keeps it alive until the reply is sent. It holds only
// a weak reference to the protocol server, so a reply that comes after the
// connection has gone is reported to the handler (code 1 "Connection has been
// already closed by client") and not sent.
template <>
class Supervisor<protocol::AsyncServer>
    : public protocol::IAsyncServerHandlers,
      public std::enable_shared_from_this<Supervisor<protocol::AsyncServer>> {
 public:
  typedef protocol::id_t id_t;

  // Serves `transport` with `handler`, telling every operation that `peer` is
  // the caller (the creator reads it from the accepted socket). Returns the
  // server object, which the caller may drop.
  static std::shared_ptr<Supervisor> Start(
      const CommonFiles::Transport::AsyncTransportWeakP& transport,
      const ISupervisorAsyncHandlersP& handler, const PeerCredentials& peer);

  void OnCommand(id_t protocol_id, id_t command_id, id_t first_id, id_t second_id,
                 id_t unique_id, const fabric::Serialization::ConstContainerPtr& body) override;
  // The control interface has no events and no IPC messages: each is refused
  // with OnError code 7 and an answer of status 7.
  void OnEvent(id_t protocol_id, id_t event_id, id_t first_id, id_t second_id, id_t unique_id,
               const fabric::Serialization::ConstContainerPtr& body) override;
  void OnIPCCommand(id_t command_id, id_t unique_id,
                    const fabric::Serialization::ConstContainerPtr& body) override;
  void OnIPCEvent(id_t event_id, id_t unique_id,
                  const fabric::Serialization::ConstContainerPtr& body) override;
  // Passes errors other than code 0 (an answer written) to the handler.
  void OnError(const protocol::Error& error) override;

  // Reply senders, one per command: write the reply and answer the request
  // with status 0.
  void RespCommandStartTaskProcess(id_t unique_id, const Settings::ResultData& reply);
  void RespCommandStopTaskProcess(id_t unique_id, const Settings::CommandError& reply);
  void RespCommandGetTaskProcessList(id_t unique_id, const Settings::TaskListResultData& reply);
  void RespCommandRegisterProduct(id_t unique_id, const Settings::CommandError& reply);
  void RespCommandUnregisterProduct(id_t unique_id, const Settings::CommandError& reply);
  void RespCommandGetBLAddress(id_t unique_id, const Settings::BLAddress& reply);
  void RespCommandStartProduct(id_t unique_id, const Settings::CommandError& reply);
  void RespCommandStopProduct(id_t unique_id, const Settings::CommandError& reply);
  void RespCommandGetProductSettings(id_t unique_id, const Settings::ProductResultData& reply);
  void RespCommandSetProductSettings(id_t unique_id, const Settings::CommandError& reply);
  void RespCommandGetProductList(id_t unique_id, const Settings::ProductListResultData& reply);
  void RespCommandGetProductState(id_t unique_id, const Settings::TaskProcessStateData& reply);
  // An answer with status 0 and an empty container (Stop).
  void RespSpecial(id_t command_id, id_t unique_id);

 private:
  Supervisor(const ISupervisorAsyncHandlersP& handler, const PeerCredentials& peer);

  // Reads the request (Request void: none), hands it with a one-shot reply
  // callback to `call` and answers every failure with a status.
  template <class Request, class Reply, class Call>
  void Serve(id_t command_id, id_t unique_id,
             const fabric::Serialization::ConstContainerPtr& body, Call call);
  template <class Reply>
  void SendReply(id_t command_id, id_t unique_id, const Reply& reply);
  void SendBody(id_t command_id, id_t unique_id,
                const fabric::Serialization::ConstContainerPtr& body);
  // Reports `text` with `code` to the handler and answers with that status.
  void Refuse(protocol::ReqType::Type type, id_t id, id_t unique_id, protocol::Error::type_t code,
              const std::string& text);

  ISupervisorAsyncHandlersP handler_;
  std::weak_ptr<protocol::AsyncServer> server_;
  PeerCredentials peer_;
  // Set once the protocol server reports the connection failed or closed.
  std::atomic<bool> closed_{false};
};

}  // namespace Supervisor
}  // namespace Loom
