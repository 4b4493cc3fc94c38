// The control interface of a product's business-logic (BL) process: what the
// supervisor tells the BL on the BL's control socket, the local socket named
// by BL_CONTROL_ADDRESS in the BL's environment. The supervisor is the
// client; the BL serves. Framing, headers and status answers are those of
// the request protocol; interface id 0, task id and runtime task id 0.
//
//   kind     id          body                             answer used
//   event    1           TaskProcessIdData                status
//            ProcessFinished: a task process of the product ended normally
//   event    2           ResultData (id; CommandError     status
//            ProcessFailed:   with the end's reason, no text)
//   command  4294967295  none                             none
//            Stop: the product is being stopped
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Loom/protocol/async_client.h"
#include "Loom/supervisor_protocol/sv_types.h"
#include "common_files/transport/async_transport.h"

namespace Loom {
namespace Supervisor {

namespace BLControl {
inline constexpr protocol::id_t kInterfaceId = 0;
inline constexpr protocol::id_t kProcessFinished = 1;
inline constexpr protocol::id_t kProcessFailed = 2;
inline constexpr protocol::id_t kStop = 0xFFFFFFFFu;
}  // namespace BLControl

class BLControlFacadeEventsAsync {
 public:
  explicit BLControlFacadeEventsAsync(protocol::IAsyncClientP client);

  // `done` gets the event's status answer (code 0: acknowledged) or the
  // failure.
  void ProcessFinished(const Settings::TaskProcessIdData& data,
                       protocol::IAsyncClient::ErrorCallback done);
  void ProcessFailed(const Settings::ResultData& data, protocol::IAsyncClient::ErrorCallback done);

 private:
  std::uint64_t task_id_ = 0;
  std::uint64_t runtime_task_id_ = 0;
  protocol::IAsyncClientP client_;
};

class BLControlFacadeCommandsAsync {
 public:
  explicit BLControlFacadeCommandsAsync(protocol::IAsyncClientP client);

  // Exactly one of the two is called; the answer's body is not read.
  void Stop(std::function<void()> reply, protocol::IAsyncClient::ErrorCallback error);

 private:
  std::uint64_t task_id_ = 0;
  std::uint64_t runtime_task_id_ = 0;
  protocol::IAsyncClientP client_;
};

template <class Side>
class BLControlFacade;

// The supervisor's client of one BL's control socket.
template <>
class BLControlFacade<protocol::AsyncClient> {
 public:
  explicit BLControlFacade(CommonFiles::Transport::AsyncTransportP transport);

  BLControlFacadeEventsAsync& Events() { return events_; }
  BLControlFacadeCommandsAsync& Commands() { return commands_; }

 private:
  protocol::IAsyncClientP client_;
  BLControlFacadeEventsAsync events_;
  BLControlFacadeCommandsAsync commands_;
};

}  // namespace Supervisor
}  // namespace Loom
