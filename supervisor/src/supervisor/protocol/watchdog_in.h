// The WatchdogIn link (main supervisor -> big watchdog; messages in
// watchdog_messages.h): the handler interface the big watchdog implements, its
// server, and the main supervisor's sender.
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

// What the big watchdog does with the main supervisor's messages. Every
// operation runs on the server's poll-loop thread, and the event is
// acknowledged (status 0) only when it returns; an operation that throws is
// reported to OnError with code 5 and answered with status 5.
class IWatchdogInAsyncHandlers {
 public:
  // Declared for symmetry with the other interfaces; no message calls it.
  virtual void CommandStop(std::function<void()> reply) = 0;
  virtual void IPCEventStartTaskProcess(const Settings::WatchdogStartTaskData& request) = 0;
  virtual void IPCEventStopTaskProcess(const Settings::TaskProcessIdData& request) = 0;
  virtual void IPCEventInitResult(const Settings::CommandError& result) = 0;
  virtual void IPCEventPing() = 0;
  // Failures of the link and of requests; never called with code 0.
  virtual void OnError(const protocol::Error& error) = 0;
  virtual ~IWatchdogInAsyncHandlers() = default;
};

typedef std::shared_ptr<IWatchdogInAsyncHandlers> IWatchdogInAsyncHandlersP;

// The big watchdog's server on its end of the link. The protocol server owns
// it; it holds the protocol server weakly. Any IPC command is refused (code 7
// "Unknow IPC comannd received"), as is an unknown IPC event (code 7 "Unknow
// IPC event received"); a body that cannot be read is code 5.
template <>
class WatchdogIn<protocol::AsyncServer>
    : public detail::WatchdogServerBase,
      public std::enable_shared_from_this<WatchdogIn<protocol::AsyncServer>> {
 public:
  // Serves `transport` with `handler` and returns the server object, which
  // the caller may drop. The caller keeps the transport.
  static std::shared_ptr<WatchdogIn> Start(
      const CommonFiles::Transport::AsyncTransportWeakP& transport,
      const IWatchdogInAsyncHandlersP& handler);

  void OnIPCCommand(id_t command_id, id_t unique_id,
                    const fabric::Serialization::ConstContainerPtr& body) override;
  void OnIPCEvent(id_t event_id, id_t unique_id,
                  const fabric::Serialization::ConstContainerPtr& body) override;

 protected:
  void Report(const protocol::Error& error) override;

 private:
  explicit WatchdogIn(const IWatchdogInAsyncHandlersP& handler);

  IWatchdogInAsyncHandlersP handler_;
};

// The main supervisor's messages. Every callback gets the outcome: code 0
// when the big watchdog acknowledged, otherwise the failure as the
// asynchronous client reports it (Loom/protocol/async_client.h). Callable
// from any thread.
class WatchdogInIPCEventsAsync {
 public:
  typedef protocol::IAsyncClient::ErrorCallback Callback;

  explicit WatchdogInIPCEventsAsync(protocol::IAsyncClientP client);

  void StartTaskProcess(const Settings::WatchdogStartTaskData& request, Callback done);
  void StopTaskProcess(const Settings::TaskProcessIdData& request, Callback done);
  void InitResult(const Settings::CommandError& result, Callback done);
  // Sends an empty container.
  void Ping(Callback done);

 private:
  protocol::IAsyncClientP client_;
};

// The main supervisor's sender on its end of the link: an AsyncClient on the
// transport and the messages over it.
template <>
class WatchdogIn<protocol::AsyncClient> {
 public:
  explicit WatchdogIn(CommonFiles::Transport::AsyncTransportP transport);

  WatchdogInIPCEventsAsync& Events() { return events_; }
  const protocol::IAsyncClientP& Client() const { return client_; }

 private:
  // Declared first so that the messages go first.
  protocol::IAsyncClientP client_;
  WatchdogInIPCEventsAsync events_;
};

}  // namespace Supervisor
}  // namespace Loom
