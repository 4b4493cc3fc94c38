// The quarantine task's commands, sent over a connection to the
// business-logic service and addressed by the task's two ids.
#pragma once

#include <memory>

#include "Loom/protocol/task_protocol.h"
#include "quarantine_iface/src/settings/quarantine_types.h"

namespace Vigil::Quarantine {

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
// back as received: a failure of the task is not an exception here.
class QuarantineProtocolCommandsSync : public Loom::protocol::TaskCommands {
 public:
  using TaskCommands::TaskCommands;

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
};

// What callers create, over their connection to the business-logic service.
template <class Client>
using QuarantineProtocol = Loom::protocol::TaskProtocol<Client, QuarantineProtocolCommandsSync>;

}  // namespace Vigil::Quarantine
