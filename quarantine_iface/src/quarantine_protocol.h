// The quarantine task's commands, sent over a connection to the
// business-logic service and addressed by the task's two ids.
#pragma once

#include <memory>

#include "Loom/protocol/sync_client.h"
#include "Loom/protocol/task_address.h"
#include "quarantine_iface/src/settings/quarantine_types.h"

namespace Vigil::Quarantine {

// The product's services answer under this protocol id.
inline constexpr Loom::protocol::id_t kQuarantineProtocolId = 1415;

// Command ids; 5 and 8 belong to the task's own use.
struct QuarantineCommand {
  enum : Loom::protocol::id_t {
    Add = 1,
    GetOne = 2,
    Get = 3,
    Remove = 4,
    GetStat = 6,
    Restore = 7,
    Export = 9,
    Import = 10,
    MassRemove = 11,
  };
};

// One synchronous exchange per command. The reply's CommandError is handed
// back as received: a failure of the task is not an exception here. Protocol,
// transport and reading failures are, and leave the reply as far as it was
// read.
class QuarantineProtocolCommandsSync {
 public:
  QuarantineProtocolCommandsSync(unsigned long long task_id, unsigned long long runtime_task_id,
                                 Loom::protocol::ISyncClientP client)
      : task_id_(task_id), runtime_task_id_(runtime_task_id), client_(std::move(client)) {}

  void Add(const Object& request, QuarantineIDResult& reply) const {
    Send(QuarantineCommand::Add, request, reply);
  }
  void GetOne(const QuarantineID& request, QuarantineObjectResult& reply) const {
    Send(QuarantineCommand::GetOne, request, reply);
  }
  void Get(const SQLFilter& request, QuarantineObjectsArrayResult& reply) const {
    Send(QuarantineCommand::Get, request, reply);
  }
  void Remove(const QuarantineID& request, CommandError& reply) const {
    Send(QuarantineCommand::Remove, request, reply);
  }
  void GetStat(const StatFilter& request, StatResult& reply) const {
    Send(QuarantineCommand::GetStat, request, reply);
  }
  void Restore(const RestoreInfo& request, CommandError& reply) const {
    Send(QuarantineCommand::Restore, request, reply);
  }
  void Export(const ExportInfo& request, CommandError& reply) const {
    Send(QuarantineCommand::Export, request, reply);
  }
  void Import(const ImportInfo& request, CommandError& reply) const {
    Send(QuarantineCommand::Import, request, reply);
  }
  void MassRemove(const SQLFilter& request, MassRemoveResult& reply) const {
    Send(QuarantineCommand::MassRemove, request, reply);
  }

 private:
  template <class Request, class Reply>
  void Send(Loom::protocol::id_t command, const Request& request, Reply& reply) const {
    Loom::protocol::ISyncClientP client = client_;
    Loom::protocol::SyncClientHelpers::SendCommand(client, kQuarantineProtocolId, command,
                                                   task_id_, runtime_task_id_, request, reply);
  }

  unsigned long long task_id_;
  unsigned long long runtime_task_id_;
  Loom::protocol::ISyncClientP client_;
};

// What callers create: a sync client over their connection to the
// business-logic service, and the commands bound to it. The product's task
// ids are 32-bit; an id of 2^32 or more throws std::out_of_range rather than
// address whichever task its low half names.
template <class Client>
class QuarantineProtocol {
 public:
  QuarantineProtocol(unsigned long long task_id, unsigned long long runtime_task_id,
                     CommonFiles::Transport::SyncTransportP transport)
      : client_(std::make_shared<Client>(std::move(transport))),
        commands_(Loom::protocol::CheckedTaskId(task_id, "task id"),
                  Loom::protocol::CheckedTaskId(runtime_task_id, "runtime task id"), client_) {}

  const QuarantineProtocolCommandsSync& Commands() const { return commands_; }
  const QuarantineProtocolCommandsSync* operator->() const { return &commands_; }

 private:
  Loom::protocol::ISyncClientP client_;
  QuarantineProtocolCommandsSync commands_;
};

}  // namespace Vigil::Quarantine
