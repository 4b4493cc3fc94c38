// Commands to one of the product's tasks, sent over a connection to the
// business-logic service and addressed by the task's two ids.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "Loom/protocol/sync_client.h"

namespace Loom {
namespace protocol {

// The product's services answer under this protocol id.
inline constexpr id_t kProductProtocolId = 1415;

// `id` when it fits in 32 bits; otherwise std::out_of_range naming `what`
// ("task id", "runtime task id") and the number. The product's task ids are
// 32-bit: a larger id would reach another task once cut.
inline std::uint64_t CheckedTaskId(unsigned long long id, const char* what) {
  if (id > 0xFFFFFFFFULL)
    throw std::out_of_range(std::string("The ") + what + " " + std::to_string(id) +
                            " does not fit in 32 bits.");
  return id;
}

// The two ids and the client of one task's command set. Each command takes
// its own reference to the client for the length of the call; every failure
// is an exception, and a reply that fails to read is left as far as it was
// read: the exchange's Error, the reader's serialization errors
// (fabric::Error), or the enumeration's ItemToStringEnumError for a number
// outside its table (Loom/settings/enum_value.h).
class TaskCommands {
 public:
  TaskCommands(unsigned long long task_id, unsigned long long runtime_task_id,
               ISyncClientP client)
      : task_id_(task_id), runtime_task_id_(runtime_task_id), client_(std::move(client)) {}

 protected:
  template <class Request, class Reply>
  void Send(id_t command, const Request& request, Reply& reply) const {
    ISyncClientP client = client_;
    SyncClientHelpers::SendCommand(client, kProductProtocolId, command, task_id_,
                                   runtime_task_id_, request, reply);
  }
  // An empty request container.
  template <class Reply>
  void Send(id_t command, Reply& reply) const {
    ISyncClientP client = client_;
    SyncClientHelpers::SendCommand(client, kProductProtocolId, command, task_id_,
                                   runtime_task_id_, reply);
  }
  // An empty request container; any answer with status 0 completes it.
  void SendUnanswered(id_t command) const {
    ISyncClientP client = client_;
    client->SendCommand(kProductProtocolId, command, task_id_, runtime_task_id_,
                        create_container());
  }

 private:
  unsigned long long task_id_;
  unsigned long long runtime_task_id_;
  ISyncClientP client_;
};

// What callers create: a `Client` over their connection to the business-logic
// service and the command set bound to it. An id of 2^32 or more throws
// std::out_of_range before anything is sent.
template <class Client, class Commands>
class TaskProtocol {
 public:
  TaskProtocol(unsigned long long task_id, unsigned long long runtime_task_id,
               CommonFiles::Transport::SyncTransportP transport)
      : client_(std::make_shared<Client>(std::move(transport))),
        commands_(CheckedTaskId(task_id, "task id"),
                  CheckedTaskId(runtime_task_id, "runtime task id"), client_) {}

  const Commands& GetCommands() const { return commands_; }
  const Commands* operator->() const { return &commands_; }

 private:
  ISyncClientP client_;
  Commands commands_;
};

}  // namespace protocol
}  // namespace Loom
