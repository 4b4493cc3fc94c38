// The receiving end of the event manager's deliveries: one event protocol
// server per accepted connection.
//
// For every event request (protocol 1415) the server selects the event by its
// identifier (all 64 bits compared against the event table), reads the row's
// payload from the request, calls the handler operation of that row and
// acknowledges with an event status:
//   0  the handler operation returned
//   5  the payload could not be read ("Can`t deserialize:" + reason, also
//      reported to OnError): a serialization error (fabric::Error) or an
//      enumeration number outside its table (the enumeration's
//      ItemToStringEnumError); the handler operation is not called
//   7  another protocol or an identifier without a row (OnUnknownEvent)
// Every event that reaches no handler operation (status 5 or 7), or whose
// operation throws (the request server reports that and answers status 5),
// is traced in the "em" category at level Error with its identifier, task,
// request and reason, whatever the handler does with the report.
// Control commands 4294967295 stop, 4294967294 pause and 4294967293 resume go
// to the handler with a responder that sends the command's empty result when
// called; any other command goes to OnUnknownCommand (status 7). IPC requests
// are answered with status 7.
// A connection whose stream fails (code 1: a packet above the limit, a read
// or an answer's write that failed) or that carries a packet which is no
// request (code 7 from the request server: a header that does not decode, an
// unknown request type) is closed and traced; the handler hears of it only
// through OnConnectionFailed (by default nothing), so that the listener's
// other connections go on. The end of a delivery (the peer closed, code 2)
// and a time-out (3) reach OnError.
//
// Ownership runs one way: the transport's pending read owns the AsyncServer,
// which owns this server, which owns the handler object; responders own this
// server. Everything runs on the poll-loop thread of the connection, one
// request at a time; responders may be called later from any thread.
#pragma once

#include <functional>
#include <memory>

#include "Loom/protocol/async_server.h"
#include "common_files/transport/async_transport.h"
#include "event_manager_iface/event_payloads.h"

namespace EventManagerIface {
namespace Events {

using Loom::protocol::id_t;

// The protocol's identifier: the product's.
inline constexpr id_t kEventProtocolId = Loom::protocol::kProductProtocolId;
// Control commands: -1, -2, -3 as unsigned 32-bit numbers.
inline constexpr id_t kCommandStop = 4294967295u;
inline constexpr id_t kCommandPause = 4294967294u;
inline constexpr id_t kCommandResume = 4294967293u;

class Ievent_protocolAsyncHandlers {
 public:
  using Responder = std::function<void()>;

  virtual void CommandStop(const Responder& respond) = 0;
  virtual void CommandPause(const Responder& respond) = 0;
  virtual void CommandResume(const Responder& respond) = 0;

  // One operation per event, in the table's order; the payload lives only for
  // the call.
#define HALVGARD_EVENT_HANDLER_(id, name, suffix, payload) \
  virtual void Event##suffix(id_t event_id, id_t task_id, id_t runtime_task_id, const payload& data) = 0;
  HALVGARD_EVENT_TABLE(HALVGARD_EVENT_HANDLER_)
#undef HALVGARD_EVENT_HANDLER_

  virtual void OnError(const Loom::protocol::Error& error) = 0;
  // The connection's stream failed or carried a packet that is no request
  // (code 1 or 7, see above); it has been closed and nothing more comes on
  // it. Default: nothing (one broken peer ends nothing else).
  virtual void OnConnectionFailed(const Loom::protocol::Error&) {}

  // Defaults: report type 7 to OnError, then answer status 7. A replacement
  // takes over both the report and the answer.
  virtual void OnUnknownCommand(id_t protocol_id, id_t id, id_t task_id, id_t runtime_task_id,
                                id_t unique_id,
                                const fabric::Serialization::ConstContainerPtr& payload,
                                const std::weak_ptr<Loom::protocol::AsyncServer>& server);
  virtual void OnUnknownEvent(id_t protocol_id, id_t id, id_t task_id, id_t runtime_task_id,
                              id_t unique_id,
                              const fabric::Serialization::ConstContainerPtr& payload,
                              const std::weak_ptr<Loom::protocol::AsyncServer>& server);

  virtual ~Ievent_protocolAsyncHandlers() = default;
};

using Ievent_protocolAsyncHandlersP = std::shared_ptr<Ievent_protocolAsyncHandlers>;

template <class Server>
class event_protocol;

template <>
class event_protocol<Loom::protocol::AsyncServer>
    : public Loom::protocol::IAsyncServerHandlers,
      public std::enable_shared_from_this<event_protocol<Loom::protocol::AsyncServer>> {
 public:
  // Serves one accepted connection; `handler` must not be empty. The result
  // may be dropped: the connection keeps the server alive.
  static std::shared_ptr<event_protocol> Start(
      const CommonFiles::Transport::AsyncTransportWeakP& transport,
      const Ievent_protocolAsyncHandlersP& handler);

  void OnCommand(id_t protocol_id, id_t id, id_t task_id, id_t runtime_task_id, id_t unique_id,
                 const fabric::Serialization::ConstContainerPtr& payload) override;
  void OnEvent(id_t protocol_id, id_t id, id_t task_id, id_t runtime_task_id, id_t unique_id,
               const fabric::Serialization::ConstContainerPtr& payload) override;
  void OnIPCCommand(id_t id, id_t unique_id,
                    const fabric::Serialization::ConstContainerPtr& payload) override;
  void OnIPCEvent(id_t id, id_t unique_id,
                  const fabric::Serialization::ConstContainerPtr& payload) override;
  void OnError(const Loom::protocol::Error& error) override;

  // Answers a control command with an empty result; when the connection is
  // gone, reports type 1 "Connection has been already closed by client".
  void RespSpecial(id_t id, id_t unique_id);

 private:
  event_protocol() = default;

  Ievent_protocolAsyncHandlersP handler_;
  std::weak_ptr<Loom::protocol::AsyncServer> server_;
};

}  // namespace Events
}  // namespace EventManagerIface
