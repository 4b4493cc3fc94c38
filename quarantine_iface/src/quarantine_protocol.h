// The quarantine task's commands, sent over a connection to the
// business-logic service and addressed by the task's two ids.
#pragma once

#include <memory>

#include "Loom/protocol/task_protocol.h"
#include "quarantine_iface/src/settings/quarantine_types.h"

namespace Vigil::Quarantine {

// The nine commands, declared once: (operation, command id, request, reply).
// Ids 5 and 8 belong to the task's own use.
#define VIGIL_QUARANTINE_COMMANDS(X)                      \
  X(Add, 1, Object, QuarantineIDResult)                   \
  X(GetOne, 2, QuarantineID, QuarantineObjectResult)      \
  X(Get, 3, SQLFilter, QuarantineObjectsArrayResult)      \
  X(Remove, 4, QuarantineID, CommandError)                \
  X(GetStat, 6, StatFilter, StatResult)                   \
  X(Restore, 7, RestoreInfo, CommandError)                \
  X(Export, 9, ExportInfo, CommandError)                  \
  X(Import, 10, ImportInfo, CommandError)                 \
  X(MassRemove, 11, SQLFilter, MassRemoveResult)

struct QuarantineCommand {
  enum : Loom::protocol::id_t {
#define VIGIL_QUARANTINE_COMMAND_ID_(Name, Id, Request, Reply) Name = Id,
    VIGIL_QUARANTINE_COMMANDS(VIGIL_QUARANTINE_COMMAND_ID_)
#undef VIGIL_QUARANTINE_COMMAND_ID_
  };
};

// One synchronous exchange per command. The reply's CommandError is handed
// back as received: a failure of the task is not an exception here.
class QuarantineProtocolCommandsSync : public Loom::protocol::TaskCommands {
 public:
  using TaskCommands::TaskCommands;

#define VIGIL_QUARANTINE_OPERATION_(Name, Id, Request, Reply) \
  void Name(const Request& request, Reply& reply) const {     \
    Send(QuarantineCommand::Name, request, reply);            \
  }
  VIGIL_QUARANTINE_COMMANDS(VIGIL_QUARANTINE_OPERATION_)
#undef VIGIL_QUARANTINE_OPERATION_
};

// What callers create, over their connection to the business-logic service.
template <class Client>
using QuarantineProtocol = Loom::protocol::TaskProtocol<Client, QuarantineProtocolCommandsSync>;

}  // namespace Vigil::Quarantine
