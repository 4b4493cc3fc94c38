/*
 * Serves one client connection: reads a command's body into its request type, calls the matching
 * handler operation and sends back what the handler passes to its reply callback. Start ties the
 * object to a new protocol server, which then delivers requests to OnCommand, OnEvent and the two
 * IPC methods; only commands reach a handler operation, the others are refused. Serve does the
 * work common to the known commands and lets one answer through for each. Replies go out through
 * SendReply and SendBody, refusals mostly through Refuse, and failures are reported to the
 * handler's OnError.
 */
#include "supervisor/src/supervisor/protocol/supervisor_server.h"

#include <optional>
#include <string>
#include <type_traits>

#include "supervisor/src/supervisor/protocol/refusals.h"

namespace Loom {
namespace Supervisor {

namespace {

using protocol::Error;
using fabric::Serialization::ConstContainerPtr;

using detail::AnswerOnce;
using detail::CurrentExceptionText;
using detail::kAlreadyAnswered;
using detail::kClosedByClient;
using detail::kEventsNotAllowed;
using detail::kUnknownCommand;
using detail::kUnknownIpcCommand;
using detail::kUnknownIpcEvent;

// The reply callback of a command: taking its reply, or nothing (Stop).
template <class Reply>
struct ReplyCallback {
  typedef std::function<void(Reply)> type;
};
// Stop: its reply is an empty container, or the refusal's CommandError.
template <>
struct ReplyCallback<void> {
  typedef std::function<void(Settings::CommandError)> type;
};

}  // namespace

// The default for a command outside the known set: OnError hears of it, then the peer gets
// BadMessage. No reply callback is passed here, so an override has to answer through `server`
// itself, and must expect lock() to give nothing once the protocol server is gone.
void ISupervisorAsyncHandlers::OnUnknownCommand(id_t protocol_id, id_t command_id,
                                                id_t first_id, id_t second_id, id_t unique_id,
                                                const ConstContainerPtr& body,
                                                std::weak_ptr<protocol::AsyncServer> server) {
  OnError(Error(Error::BadMessage, kUnknownCommand));
  if (auto live = server.lock()) live->SendStatusCommand(command_id, unique_id, Error::BadMessage);
}

Supervisor<protocol::AsyncServer>::Supervisor(const ISupervisorAsyncHandlersP& handler,
                                              const PeerCredentials& peer)
    : handler_(handler), peer_(peer) {}

std::shared_ptr<Supervisor<protocol::AsyncServer>> Supervisor<protocol::AsyncServer>::Start(
    const CommonFiles::Transport::AsyncTransportWeakP& transport,
    const ISupervisorAsyncHandlersP& handler, const PeerCredentials& peer) {
  std::shared_ptr<Supervisor> self(new Supervisor(handler, peer));
  auto server = std::make_shared<protocol::AsyncServer>();
  // Set before Init, after which requests may arrive and need it for their answers. The member is
  // weak: the server holds this object, and a strong pointer back would make a cycle.
  self->server_ = server;
  // From here the protocol server keeps itself, and through it this object,
  // alive while the connection can deliver.
  server->Init(self, transport);
  return self;
}

void Supervisor<protocol::AsyncServer>::OnCommand(id_t protocol_id, id_t command_id,
                                                  id_t first_id, id_t second_id, id_t unique_id,
                                                  const ConstContainerPtr& body) {
  using H = ISupervisorAsyncHandlers;
  const PeerCredentials& peer = peer_;
  // Adapts a handler method to the call shape Serve expects. The ids and peer are captured by
  // reference to this frame, which works because Serve makes the call before it returns; the
  // result must not be stored. `member` is copied, as it is a parameter of the outer lambda and
  // ends with it.
  const auto op = [&](auto member) {
    return [&, member](const auto& request, auto reply) {
      (handler_.get()->*member)(peer, first_id, second_id, request, std::move(reply));
    };
  };

  // Each case fixes the types a command is read and answered with: StopTaskProcess reads a
  // TaskProcessIdData and answers with a CommandError. Other ids, and other protocols, fall
  // through to OnUnknownCommand.
  if (protocol_id == Commands::kProtocolId) {
    switch (command_id) {
      case Commands::StartTaskProcess:
        return Serve<Settings::StartTaskProcessData, Settings::ResultData>(
            command_id, unique_id, body, op(&H::CommandStartTaskProcess));
      case Commands::StopTaskProcess:
        return Serve<Settings::TaskProcessIdData, Settings::CommandError>(
            command_id, unique_id, body, op(&H::CommandStopTaskProcess));
      case Commands::GetTaskProcessList:
        return Serve<Settings::ProductIdData, Settings::TaskListResultData>(
            command_id, unique_id, body, op(&H::CommandGetTaskProcessList));
      case Commands::RegisterProduct:
        return Serve<Settings::ProductData, Settings::CommandError>(
            command_id, unique_id, body, op(&H::CommandRegisterProduct));
      case Commands::UnregisterProduct:
        return Serve<Settings::ProductIdData, Settings::CommandError>(
            command_id, unique_id, body, op(&H::CommandUnregisterProduct));
      case Commands::GetBLAddress:
        return Serve<Settings::ProductIdData, Settings::BLAddress>(
            command_id, unique_id, body, op(&H::CommandGetBLAddress));
      case Commands::StartProduct:
        return Serve<Settings::ProductIdData, Settings::CommandError>(
            command_id, unique_id, body, op(&H::CommandStartProduct));
      case Commands::StopProduct:
        return Serve<Settings::ProductIdData, Settings::CommandError>(
            command_id, unique_id, body, op(&H::CommandStopProduct));
      case Commands::GetProductSettings:
        return Serve<Settings::ProductIdData, Settings::ProductResultData>(
            command_id, unique_id, body, op(&H::CommandGetProductSettings));
      case Commands::SetProductSettings:
        return Serve<Settings::ProductData, Settings::CommandError>(
            command_id, unique_id, body, op(&H::CommandSetProductSettings));
      case Commands::GetProductList:
        return Serve<void, Settings::ProductListResultData>(
            command_id, unique_id, body, [&](auto reply) {
              handler_->CommandGetProductList(peer, first_id, second_id, std::move(reply));
            });
      case Commands::GetProductState:
        return Serve<Settings::ProductIdData, Settings::TaskProcessStateData>(
            command_id, unique_id, body, op(&H::CommandGetProductState));
      case Commands::Stop:
        return Serve<void, void>(command_id, unique_id, body, [&](auto reply) {
          handler_->CommandStop(peer, std::move(reply));
        });
      default:
        break;
    }
  }

  try {
    handler_->OnUnknownCommand(protocol_id, command_id, first_id, second_id, unique_id, body,
                               server_);
  } catch (...) {
    // Only an override can throw; whether it answered first is unknown, and
    // the protocol server refuses a second answer to the same request.
    Refuse(protocol::ReqType::Command, command_id, unique_id, Error::ProcessingError,
           CurrentExceptionText());
  }
}

// Runs one command from body to answer. The answer comes from the reply callback, the refusal of
// an unreadable body, or the status sent when the call throws; they share `once`, so the first
// wins. A handler that returns without throwing has to call its callback at some point, since
// nothing here answers in its place.
template <class Request, class Reply, class Call>
void Supervisor<protocol::AsyncServer>::Serve(id_t command_id, id_t unique_id,
                                              const ConstContainerPtr& body, Call call) {
  typedef typename ReplyCallback<Reply>::type Callback;

  auto once = std::make_shared<AnswerOnce>();
  // The handler may keep the callback and reply after OnCommand has returned; holding `self` keeps
  // this object alive until the callback is destroyed.
  auto self = shared_from_this();
  Callback reply;
  if constexpr (std::is_void_v<Reply>) {
    reply = [self, once, command_id, unique_id](Settings::CommandError error) {
      // A second call sends nothing and is only reported to the handler: one that replies Ok and
      // then an error has answered Ok.
      if (!once->Take()) return self->handler_->OnError(Error(Error::IdMismatch, kAlreadyAnswered));
      if (error.IsOk())
        self->SendBody(command_id, unique_id, protocol::create_container());
      else
        self->SendReply(command_id, unique_id, error);
    };
  } else {
    reply = [self, once, command_id, unique_id](Reply value) {
      if (!once->Take()) return self->handler_->OnError(Error(Error::IdMismatch, kAlreadyAnswered));
      self->SendReply(command_id, unique_id, value);
    };
  }

  try {
    if constexpr (std::is_void_v<Request>) {
      // The body of a command without a request is not looked at.
      call(std::move(reply));
    } else {
      // Local to this call: a handler that replies later must copy what it needs rather than keep
      // a reference.
      Request request;
      if (std::optional<std::string> refusal = detail::ReadBody(body, request)) {
        // The callback has not been handed out yet, so this takes the gate without competition.
        // Should Refuse throw, the catch below then reports the exception without sending a second
        // answer.
        once->Take();
        return Refuse(protocol::ReqType::Command, command_id, unique_id, Error::ProcessingError,
                      *refusal);
      }
      call(request, std::move(reply));
    }
  } catch (...) {
    // A request left unanswered would hold its caller forever.
    handler_->OnError(Error(Error::ProcessingError, CurrentExceptionText()));
    // False when the handler replied first and threw afterwards: the exception is reported, but no
    // status follows the reply.
    if (once->Take()) {
      if (auto server = server_.lock())
        server->SendStatusCommand(command_id, unique_id, Error::ProcessingError);
      else
        handler_->OnError(Error(Error::TransportError, kClosedByClient));
    }
  }
}

template <class Reply>
void Supervisor<protocol::AsyncServer>::SendReply(id_t command_id, id_t unique_id,
                                                  const Reply& reply) {
  auto body = protocol::create_container();
  protocol::def_serialize(reply, body);
  SendBody(command_id, unique_id, body);
}

void Supervisor<protocol::AsyncServer>::SendBody(id_t command_id, id_t unique_id,
                                                 const ConstContainerPtr& body) {
  auto server = server_.lock();
  // The link can be gone in two ways: the server object destroyed, or still there after OnError
  // saw the connection fail. Either way nothing is sent, and the handler is told with a
  // TransportError.
  if (!server || closed_) return handler_->OnError(Error(Error::TransportError, kClosedByClient));
  server->SendCommandRes(command_id, unique_id, body);
}

void Supervisor<protocol::AsyncServer>::Refuse(protocol::ReqType::Type type, id_t id,
                                               id_t unique_id, Error::type_t code,
                                               const std::string& text) {
  // The text goes to the handler only; the peer receives just the code. Reported first, so the
  // reason is known even when there is no server left to answer through.
  handler_->OnError(Error(code, text));
  auto server = server_.lock();
  if (!server) return handler_->OnError(Error(Error::TransportError, kClosedByClient));
  switch (type) {
    case protocol::ReqType::Event:
      return server->SendStatusEvent(id, unique_id, code);
    case protocol::ReqType::IPCCommand:
      return server->SendStatusIPCCommand(id, unique_id, code);
    case protocol::ReqType::IPCEvent:
      return server->SendStatusIPCEvent(id, unique_id, code);
    default:
      return server->SendStatusCommand(id, unique_id, code);
  }
}

void Supervisor<protocol::AsyncServer>::OnEvent(id_t protocol_id, id_t event_id, id_t first_id,
                                                id_t second_id, id_t unique_id,
                                                const ConstContainerPtr& body) {
  Refuse(protocol::ReqType::Event, event_id, unique_id, Error::BadMessage, kEventsNotAllowed);
}

void Supervisor<protocol::AsyncServer>::OnIPCCommand(id_t command_id, id_t unique_id,
                                                     const ConstContainerPtr& body) {
  Refuse(protocol::ReqType::IPCCommand, command_id, unique_id, Error::BadMessage,
         kUnknownIpcCommand);
}

void Supervisor<protocol::AsyncServer>::OnIPCEvent(id_t event_id, id_t unique_id,
                                                   const ConstContainerPtr& body) {
  Refuse(protocol::ReqType::IPCEvent, event_id, unique_id, Error::BadMessage, kUnknownIpcEvent);
}

void Supervisor<protocol::AsyncServer>::OnError(const protocol::Error& error) {
  if (!error.IsError()) return;
  // The protocol server may outlive its connection; once the connection has
  // failed, later replies are reported instead of being dropped unseen.
  if (error.Code() == Error::TransportError || error.Code() == Error::PeerClosed) closed_ = true;
  // Passed on whether or not it closed the link; closed_ is not set back here, so one failed
  // connection ends sending through SendBody for this object.
  handler_->OnError(error);
}

// Defines one typed reply method: CommandStopProduct, StopProduct and Settings::CommandError give
// RespCommandStopProduct(unique_id, reply), sent under Commands::StopProduct. These go straight to
// SendReply, without the one-answer gate that Serve puts in front of its callbacks.
#define LOOM_SV_RESP(Name, Id, Reply)                                                      \
  void Supervisor<protocol::AsyncServer>::Resp##Name(id_t unique_id, const Reply& reply) { \
    SendReply(Commands::Id, unique_id, reply);                                             \
  }
// The reply types must match those in OnCommand's cases. Stop has no entry, since its success
// carries no data and RespSpecial can send it.
LOOM_SV_RESP(CommandStartTaskProcess, StartTaskProcess, Settings::ResultData)
LOOM_SV_RESP(CommandStopTaskProcess, StopTaskProcess, Settings::CommandError)
LOOM_SV_RESP(CommandGetTaskProcessList, GetTaskProcessList, Settings::TaskListResultData)
LOOM_SV_RESP(CommandRegisterProduct, RegisterProduct, Settings::CommandError)
LOOM_SV_RESP(CommandUnregisterProduct, UnregisterProduct, Settings::CommandError)
LOOM_SV_RESP(CommandGetBLAddress, GetBLAddress, Settings::BLAddress)
LOOM_SV_RESP(CommandStartProduct, StartProduct, Settings::CommandError)
LOOM_SV_RESP(CommandStopProduct, StopProduct, Settings::CommandError)
LOOM_SV_RESP(CommandGetProductSettings, GetProductSettings, Settings::ProductResultData)
LOOM_SV_RESP(CommandSetProductSettings, SetProductSettings, Settings::CommandError)
LOOM_SV_RESP(CommandGetProductList, GetProductList, Settings::ProductListResultData)
LOOM_SV_RESP(CommandGetProductState, GetProductState, Settings::TaskProcessStateData)
#undef LOOM_SV_RESP

void Supervisor<protocol::AsyncServer>::RespSpecial(id_t command_id, id_t unique_id) {
  // An empty container, the same success answer Serve sends for Stop.
  SendBody(command_id, unique_id, protocol::create_container());
}

}  // namespace Supervisor
}  // namespace Loom
