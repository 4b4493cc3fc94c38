// The blocking requester of the request protocol: one request out, one answer
// back, checked (type, then id, then status) before its result is handed out.
#pragma once

#include <memory>

#include "Loom/protocol/lock.h"
#include "Loom/protocol/messages.h"
#include "Loom/protocol/payload.h"
#include "common_files/transport/sync_transport.h"

namespace Loom {
namespace protocol {

class ISyncClient {
 public:
  virtual ~ISyncClient() = default;

  // Each exchange throws Error (7 "Mismatch type of answer", 6 "Received cmd
  // id don`t match to expected cmd id", the answer's status with an empty
  // description, 7 "Internal data deserialize error" for a short answer) or
  // the transport's own exception. Command forms return the result container,
  // empty when the answer carries none or an invalid one.
  virtual fabric::Serialization::ConstContainerPtr SendCommand(
      id_t protocol_id, id_t command_id, id_t task_id, id_t runtime_task_id,
      const fabric::Serialization::ConstContainerPtr& payload) = 0;
  virtual void SendEvent(id_t protocol_id, id_t event_id, id_t task_id, id_t runtime_task_id,
                         const fabric::Serialization::ConstContainerPtr& payload) = 0;
  virtual fabric::Serialization::ConstContainerPtr SendIPCCommand(
      id_t command_id, const fabric::Serialization::ConstContainerPtr& payload) = 0;
  virtual void SendIPCEvent(id_t event_id,
                            const fabric::Serialization::ConstContainerPtr& payload) = 0;
};

typedef std::shared_ptr<ISyncClient> ISyncClientP;

// Any number of threads may share one client: an exchange runs under the
// client's lock from sending the request to taking the answer apart. Every
// request goes out with unique_id 0. The transport is never closed here.
class SyncClient : public ISyncClient {
 public:
  explicit SyncClient(CommonFiles::Transport::SyncTransportP transport);

  fabric::Serialization::ConstContainerPtr SendCommand(
      id_t protocol_id, id_t command_id, id_t task_id, id_t runtime_task_id,
      const fabric::Serialization::ConstContainerPtr& payload) override;
  void SendEvent(id_t protocol_id, id_t event_id, id_t task_id, id_t runtime_task_id,
                 const fabric::Serialization::ConstContainerPtr& payload) override;
  fabric::Serialization::ConstContainerPtr SendIPCCommand(
      id_t command_id, const fabric::Serialization::ConstContainerPtr& payload) override;
  void SendIPCEvent(id_t event_id,
                    const fabric::Serialization::ConstContainerPtr& payload) override;

 private:
  template <class Request>
  fabric::Serialization::ConstContainerPtr Exchange(
      const Request& header, const fabric::Serialization::ConstContainerPtr& payload);

  // One exchange at a time, from the request to the end of its answer.
  Lock lock_;
  const CommonFiles::Transport::SyncTransportP transport_ GUARDED_BY(lock_);
  // The request being sent, kept from one exchange to the next.
  Message request_ GUARDED_BY(lock_);
  static constexpr std::size_t kKeptRequestCapacity = 64 * 1024;
};

// Hands the message's bytes to the transport.
void Send(const CommonFiles::Transport::SyncTransportP& transport, const MessageP& message);

namespace SyncClientHelpers {

// Writes `request` with the wire strategy, sends it as a command and reads the
// answer into `answer`. An answer without a result container is Error 7.
// Serialization errors pass unchanged; `answer` is left as far as it was read.
template <class Request, class Answer>
void SendCommand(ISyncClientP client, id_t protocol_id, id_t command_id, id_t task_id,
                 id_t runtime_task_id, const Request& request, Answer& answer);

// The same with an empty container as the request.
template <class Answer>
void SendCommand(ISyncClientP client, id_t protocol_id, id_t command_id, id_t task_id,
                 id_t runtime_task_id, Answer& answer);

namespace detail {
template <class Answer>
void ReadAnswer(const fabric::Serialization::ConstContainerPtr& result, Answer& answer) {
  if (!result) throw Error(Error::BadMessage, "Internal data deserialize error");
  def_deserialize(answer, result);
}
}  // namespace detail

template <class Request, class Answer>
void SendCommand(ISyncClientP client, id_t protocol_id, id_t command_id, id_t task_id,
                 id_t runtime_task_id, const Request& request, Answer& answer) {
  fabric::Serialization::ContainerPtr payload = create_container();
  def_serialize(request, payload);
  detail::ReadAnswer(
      client->SendCommand(protocol_id, command_id, task_id, runtime_task_id, payload), answer);
}

template <class Answer>
void SendCommand(ISyncClientP client, id_t protocol_id, id_t command_id, id_t task_id,
                 id_t runtime_task_id, Answer& answer) {
  detail::ReadAnswer(
      client->SendCommand(protocol_id, command_id, task_id, runtime_task_id, create_container()),
      answer);
}

}  // namespace SyncClientHelpers
}  // namespace protocol
}  // namespace Loom
