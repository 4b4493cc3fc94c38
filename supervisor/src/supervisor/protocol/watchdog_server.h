// What the two watchdog servers (watchdog_in.h, watchdog_out.h) share: the
// refusals (their texts in refusals.h), the dispatch of an IPC event to its
// handler operation and its status answer, and the link's closed state.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "Loom/protocol/async_server.h"
#include "Loom/protocol/payload.h"
#include "supervisor/src/supervisor/protocol/refusals.h"

namespace Loom {
namespace Supervisor {
namespace detail {

class WatchdogServerBase : public protocol::IAsyncServerHandlers {
 public:
  typedef protocol::id_t id_t;

  // Neither link carries plain commands or events: each is refused with
  // code 7 to the handler's OnError and an answer of status 7.
  void OnCommand(id_t protocol_id, id_t command_id, id_t first_id, id_t second_id,
                 id_t unique_id, const fabric::Serialization::ConstContainerPtr& body) override;
  void OnEvent(id_t protocol_id, id_t event_id, id_t first_id, id_t second_id, id_t unique_id,
               const fabric::Serialization::ConstContainerPtr& body) override;
  // Passes errors other than code 0 (an answer written) to the handler.
  void OnError(const protocol::Error& error) override;

 protected:
  // The handler's OnError.
  virtual void Report(const protocol::Error& error) = 0;

  // Reads the body into a Body, calls `call` with it and answers the event:
  // status 0 once `call` has returned, 5 when the body cannot be read
  // ("Can`t deserialize:" and the reader's text) or `call` throws (its text),
  // each reported to the handler first.
  template <class Body, class Call>
  void ServeIPCEvent(id_t event_id, id_t unique_id,
                     const fabric::Serialization::ConstContainerPtr& body, Call call);
  // The same for an event whose body is not read.
  template <class Call>
  void ServeIPCEvent(id_t event_id, id_t unique_id, Call call);

  // Reports `text` with `code` and answers the request with that status.
  void Refuse(protocol::ReqType::Type type, id_t id, id_t unique_id,
              protocol::Error::type_t code, const std::string& text);
  // A status answer; when the link is gone, reports code 1 "Connection has
  // been already closed by client" instead.
  void AnswerStatus(protocol::ReqType::Type type, id_t id, id_t unique_id,
                    protocol::Error::type_t status);
  // The protocol server while the link is up, else null.
  std::shared_ptr<protocol::AsyncServer> LiveServer() const;

  std::weak_ptr<protocol::AsyncServer> server_;

 private:
  // Set once the protocol server reports the link failed or closed.
  std::atomic<bool> closed_{false};
};

template <class Call>
void WatchdogServerBase::ServeIPCEvent(id_t event_id, id_t unique_id, Call call) {
  protocol::Error::type_t status = protocol::Error::NoError;
  try {
    call();
  } catch (...) {
    Report(protocol::Error(protocol::Error::ProcessingError, CurrentExceptionText()));
    status = protocol::Error::ProcessingError;
  }
  AnswerStatus(protocol::ReqType::IPCEvent, event_id, unique_id, status);
}

template <class Body, class Call>
void WatchdogServerBase::ServeIPCEvent(id_t event_id, id_t unique_id,
                                       const fabric::Serialization::ConstContainerPtr& body,
                                       Call call) {
  Body request;
  if (std::optional<std::string> refusal = ReadBody(body, request))
    return Refuse(protocol::ReqType::IPCEvent, event_id, unique_id,
                  protocol::Error::ProcessingError, *refusal);
  ServeIPCEvent(event_id, unique_id, [&] { call(request); });
}

}  // namespace detail
}  // namespace Supervisor
}  // namespace Loom
