// The WatchdogOut link (big watchdog -> main supervisor; messages in
// watchdog_messages.h): the handler interface the main supervisor implements,
// its server, and the big watchdog's senders.
#pragma once

#include <functional>
#include <memory>

#include "Loom/protocol/async_client.h"
#include "Loom/protocol/async_server.h"
#include "Loom/supervisor_protocol/sv_types.h"
#include "common_files/transport/async_transport.h"
#include "supervisor/src/supervisor/protocol/watchdog_messages.h"
#include "supervisor/src/supervisor/protocol/watchdog_server.h"

namespace Loom {
namespace Supervisor {

// What the main supervisor does with the big watchdog's messages. Every
// operation runs on the server's poll-loop thread. An event is acknowledged
// (status 0) when its operation returns. StopSupervisor is answered through
// its reply callback, at once or later, from any thread, once: a further
// call sends nothing and reports code 6 to OnError. An operation that throws
// is reported to OnError with code 5 and, unless it had already replied,
// answered with status 5.
class IWatchdogOutAsyncHandlers {
 public:
  typedef std::function<void(Settings::CommandError)> StopSupervisorReply;

  // Declared for symmetry with the other interfaces; no message calls it.
  virtual void CommandStop(std::function<void()> reply) = 0;
  virtual void IPCCommandStopSupervisor(StopSupervisorReply reply) = 0;
  virtual void IPCEventTaskFinished(const Settings::ResultData& result) = 0;
  virtual void IPCEventTaskStarted(const Settings::ResultData& result) = 0;
  // Failures of the link and of requests; never called with code 0.
  virtual void OnError(const protocol::Error& error) = 0;
  virtual ~IWatchdogOutAsyncHandlers() = default;
};

typedef std::shared_ptr<IWatchdogOutAsyncHandlers> IWatchdogOutAsyncHandlersP;

// The main supervisor's server on its end of the link. The protocol server
// owns it, and each pending StopSupervisor reply keeps it alive; it holds the
// protocol server weakly, so a reply that comes after the link has gone is
// reported (code 1 "Connection has been already closed by client") and not
// sent. Unknown IPC commands and events are refused with code 7; a body that
// cannot be read is code 5.
template <>
class WatchdogOut<protocol::AsyncServer>
    : public detail::WatchdogServerBase,
      public std::enable_shared_from_this<WatchdogOut<protocol::AsyncServer>> {
 public:
  // Serves `transport` with `handler` and returns the server object, which
  // the caller may drop. The caller keeps the transport.
  static std::shared_ptr<WatchdogOut> Start(
      const CommonFiles::Transport::AsyncTransportWeakP& transport,
      const IWatchdogOutAsyncHandlersP& handler);

  void OnIPCCommand(id_t command_id, id_t unique_id,
                    const fabric::Serialization::ConstContainerPtr& body) override;
  void OnIPCEvent(id_t event_id, id_t unique_id,
                  const fabric::Serialization::ConstContainerPtr& body) override;

  // Writes the reply and answers StopSupervisor `unique_id` with status 0.
  void RespIPCCommandStopSupervisor(id_t unique_id, const Settings::CommandError& reply);

 protected:
  void Report(const protocol::Error& error) override;

 private:
  explicit WatchdogOut(const IWatchdogOutAsyncHandlersP& handler);

  IWatchdogOutAsyncHandlersP handler_;
};

// The big watchdog's events. Every callback gets the outcome: code 0 when the
// main supervisor acknowledged, otherwise the failure as the asynchronous
// client reports it (Loom/protocol/async_client.h). Callable from any thread.
class WatchdogOutIPCEventsAsync {
 public:
  typedef protocol::IAsyncClient::ErrorCallback Callback;

  explicit WatchdogOutIPCEventsAsync(protocol::IAsyncClientP client);

  void TaskFinished(const Settings::ResultData& result, Callback done);
  void TaskStarted(const Settings::ResultData& result, Callback done);

 private:
  protocol::IAsyncClientP client_;
};

// The big watchdog's commands. Callable from any thread.
class WatchdogOutIPCCommandsAsync {
 public:
  typedef protocol::AsyncClientHelpers::ReplyCallback<Settings::CommandError> ReplyCallback;
  typedef protocol::IAsyncClient::ErrorCallback ErrorCallback;

  explicit WatchdogOutIPCCommandsAsync(protocol::IAsyncClientP client);

  // Sends an empty container. `reply` gets the main supervisor's answer,
  // whatever its type (a refusal is an outcome, not a failure); `error` gets
  // every failure, code 5 for a reply that cannot be read.
  void StopSupervisor(ReplyCallback reply, ErrorCallback error);

 private:
  protocol::IAsyncClientP client_;
};

// The big watchdog's sender on its end of the link: an AsyncClient on the
// transport and the messages over it.
template <>
class WatchdogOut<protocol::AsyncClient> {
 public:
  explicit WatchdogOut(CommonFiles::Transport::AsyncTransportP transport);

  WatchdogOutIPCEventsAsync& Events() { return events_; }
  WatchdogOutIPCCommandsAsync& Commands() { return commands_; }
  const protocol::IAsyncClientP& Client() const { return client_; }

 private:
  // Declared first so that the messages go first.
  protocol::IAsyncClientP client_;
  WatchdogOutIPCEventsAsync events_;
  WatchdogOutIPCCommandsAsync commands_;
};

}  // namespace Supervisor
}  // namespace Loom
