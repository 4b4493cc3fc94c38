/*
 * Carries task results as events, and a stop request as a command whose answer has a body. Start
 * attaches the receiving object to a protocol server; OnIPCEvent then picks the handler operation
 * by id, while OnIPCCommand gives the handler a reply function that it may call later. That
 * function and the failure path share one flag, so a command gets at most one answer. On the
 * sending end, events and commands go through two small objects over the same client.
 */
#include "supervisor/src/supervisor/protocol/watchdog_out.h"

#include <utility>

namespace Loom {
namespace Supervisor {

using fabric::Serialization::ConstContainerPtr;
using protocol::Error;

WatchdogOut<protocol::AsyncServer>::WatchdogOut(const IWatchdogOutAsyncHandlersP& handler)
    : handler_(handler) {}

std::shared_ptr<WatchdogOut<protocol::AsyncServer>> WatchdogOut<protocol::AsyncServer>::Start(
    const CommonFiles::Transport::AsyncTransportWeakP& transport,
    const IWatchdogOutAsyncHandlersP& handler) {
  std::shared_ptr<WatchdogOut> self(new WatchdogOut(handler));
  auto server = std::make_shared<protocol::AsyncServer>();
  // Must precede Init: a command served right after attaching looks up the protocol server through
  // this weak pointer.
  self->server_ = server;
  // From here the protocol server keeps itself, and through it this object,
  // alive while the link can deliver.
  server->Init(self, transport);
  return self;
}

void WatchdogOut<protocol::AsyncServer>::OnIPCEvent(id_t event_id, id_t unique_id,
                                                    const ConstContainerPtr& body) {
  IWatchdogOutAsyncHandlers& h = *handler_;
  switch (event_id) {
    case WatchdogOutEvents::TaskFinished:
      return ServeIPCEvent<Settings::ResultData>(
          event_id, unique_id, body,
          [&h](const Settings::ResultData& r) { h.IPCEventTaskFinished(r); });
    // Both events carry the same ResultData, so only the id tells a start from a finish; a
    // mixed-up id would still deserialize without error.
    case WatchdogOutEvents::TaskStarted:
      return ServeIPCEvent<Settings::ResultData>(
          event_id, unique_id, body,
          [&h](const Settings::ResultData& r) { h.IPCEventTaskStarted(r); });
    default:
      return Refuse(protocol::ReqType::IPCEvent, event_id, unique_id, Error::BadMessage,
                    detail::kUnknownIpcEvent);
  }
}

void WatchdogOut<protocol::AsyncServer>::OnIPCCommand(id_t command_id, id_t unique_id,
                                                      const ConstContainerPtr&) {
  if (command_id != WatchdogOutCommands::StopSupervisor)
    return Refuse(protocol::ReqType::IPCCommand, command_id, unique_id, Error::BadMessage,
                  detail::kUnknownIpcCommand);

  // Shared by all copies of the reply function and by the catch block below; the first to take it
  // answers. If the handler replies and then throws, the CommandError goes out and the exception
  // is only reported. If it throws first, status 5 goes out and a later reply is reported as
  // IdMismatch.
  auto once = std::make_shared<detail::AnswerOnce>();
  // The handler may keep the reply after this method returns, so the reply holds a strong
  // reference to this object. It does not hold the protocol server, which may be gone by then.
  auto self = shared_from_this();
  IWatchdogOutAsyncHandlers::StopSupervisorReply reply =
      [self, once, unique_id](Settings::CommandError value) {
        if (!once->Take())
          return self->Report(Error(Error::IdMismatch, detail::kAlreadyAnswered));
        self->RespIPCCommandStopSupervisor(unique_id, value);
      };
  // The body is not read.
  try {
    handler_->IPCCommandStopSupervisor(std::move(reply));
  } catch (...) {
    // A command left unanswered would hold the big watchdog's request
    // forever.
    Report(Error(Error::ProcessingError, detail::CurrentExceptionText()));
    if (once->Take())
      AnswerStatus(protocol::ReqType::IPCCommand, command_id, unique_id, Error::ProcessingError);
  }
}

void WatchdogOut<protocol::AsyncServer>::RespIPCCommandStopSupervisor(
    id_t unique_id, const Settings::CommandError& reply) {
  auto body = protocol::create_container();
  protocol::def_serialize(reply, body);
  // Null when the protocol server has gone before a late reply. The answer is then dropped and
  // reported as TransportError; it cannot be retried, since the flag is already taken.
  std::shared_ptr<protocol::AsyncServer> server = LiveServer();
  if (!server) return Report(Error(Error::TransportError, detail::kClosedByClient));
  // The unique id is the one from the request, which ties the answer to it.
  server->SendIPCCommandRes(WatchdogOutCommands::StopSupervisor, unique_id, body);
}

void WatchdogOut<protocol::AsyncServer>::Report(const Error& error) { handler_->OnError(error); }

namespace {

ConstContainerPtr BodyOf(const Settings::ResultData& value) {
  auto body = protocol::create_container();
  protocol::def_serialize(value, body);
  return body;
}

}  // namespace

WatchdogOutIPCEventsAsync::WatchdogOutIPCEventsAsync(protocol::IAsyncClientP client)
    : client_(std::move(client)) {}

void WatchdogOutIPCEventsAsync::TaskFinished(const Settings::ResultData& result, Callback done) {
  client_->SendIPCEvent(WatchdogOutEvents::TaskFinished, BodyOf(result), std::move(done));
}

void WatchdogOutIPCEventsAsync::TaskStarted(const Settings::ResultData& result, Callback done) {
  client_->SendIPCEvent(WatchdogOutEvents::TaskStarted, BodyOf(result), std::move(done));
}

WatchdogOutIPCCommandsAsync::WatchdogOutIPCCommandsAsync(protocol::IAsyncClientP client)
    : client_(std::move(client)) {}

// Takes two callbacks, unlike the events: a CommandError sent back by the receiver is a reply,
// even when it describes a failure, while a request that fails goes to the error callback.
void WatchdogOutIPCCommandsAsync::StopSupervisor(ReplyCallback reply, ErrorCallback error) {
  protocol::AsyncClientHelpers::SendIPCCommand<Settings::CommandError>(
      client_, WatchdogOutCommands::StopSupervisor, protocol::create_container(),
      std::move(reply), std::move(error));
}

// Both senders copy client_, which is declared and so initialized first; events and commands
// therefore share one client on the transport.
WatchdogOut<protocol::AsyncClient>::WatchdogOut(CommonFiles::Transport::AsyncTransportP transport)
    : client_(std::make_shared<protocol::AsyncClient>(std::move(transport))),
      events_(client_),
      commands_(client_) {}

}  // namespace Supervisor
}  // namespace Loom
