// The statistics task's commands, sent over a connection to the
// business-logic service and addressed by the task's two ids.
#pragma once

#include <cstdint>
#include <memory>

#include "Loom/protocol/error.h"
#include "Loom/protocol/task_protocol.h"
#include "statistics_iface/src/settings/statistics_types.h"

namespace Vigil::Statistics {

// The commands with a request and a reply, declared once: (operation,
// command id, request, reply). Ids 8 to 13 are not used here.
#define VIGIL_STATISTICS_COMMANDS(X)                                                 \
  X(GetProductStatistics, 2, DateInterval, AVProductStatistics)                      \
  X(GetQuarantineStatistics, 3, DateInterval, AVQuarantineStatistics)                \
  X(GetOASTasksStatistics, 4, DateInterval, AVOASTasksStatistics)                    \
  X(GetODSTasksStatistics, 5, DateInterval, AVODSTasksStatistics)                    \
  X(GetBackupStatistics, 6, DateInterval, AVBackupStatistics)                        \
  X(GetUpdateStatistics, 7, DateInterval, AVUpdateStatistics)                        \
  X(GetTopViruses, 14, DateIntervalSegments, AVVirusesStatisticsArray)               \
  X(GetODSTasksStatisticsByTaskId, 15, TaskId, AVODSTasksStatisticsByTaskId)         \
  X(GetUpdateTasksStatisticsByTaskId, 16, DateIntervalTaskId, AVUpdateStatistics)    \
  X(GetODSTasksStatisticsByRuntimeTaskId, 17, RuntimeTaskId, AVODSTasksStatisticsByTaskId) \
  X(GetTasksStatisticsByRuntimeTaskId, 19, RuntimeTaskId, AVTasksStatisticsByTaskId)

struct StatisticsCommand {
  enum : Loom::protocol::id_t {
    GetProductInfo = 1,  // no request
    DropStatistics = 18,  // neither request nor reply
#define VIGIL_STATISTICS_COMMAND_ID_(Name, Id, Request, Reply) Name = Id,
    VIGIL_STATISTICS_COMMANDS(VIGIL_STATISTICS_COMMAND_ID_)
#undef VIGIL_STATISTICS_COMMAND_ID_
  };
};

// The answer status with which the statistics task says it misses counts it
// failed to store (a full disk): the sums it could give are short. Its
// replies carry no outcome of their own, so the answer's status is the only
// place for it; the request protocol's own statuses are 0 to 7, this one is
// the task's ("SI", as the event log's LogIncomplete is "LI"). The
// statistics stay incomplete until they are dropped.
inline constexpr std::uint32_t kStatisticsIncomplete = 0x5349;

// Whether `error`, raised by a command of the task, is the task's answer that
// its statistics are incomplete: an answer, not a failure of the connection
// or of the task, which every reader of the statistics tells apart this way.
inline bool IsIncomplete(const Loom::protocol::Error& error) {
  return error.Code() == kStatisticsIncomplete;
}

// One synchronous exchange per command.
class StatisticsProtocolCommandsSync : public Loom::protocol::TaskCommands {
 public:
  using TaskCommands::TaskCommands;

  void GetProductInfo(AVProductInfo& reply) const {
    Send(StatisticsCommand::GetProductInfo, reply);
  }
  // Any answer with status 0 completes it; its payload is not read.
  void DropStatistics() const { SendUnanswered(StatisticsCommand::DropStatistics); }

#define VIGIL_STATISTICS_OPERATION_(Name, Id, Request, Reply) \
  void Name(const Request& request, Reply& reply) const {     \
    Send(StatisticsCommand::Name, request, reply);            \
  }
  VIGIL_STATISTICS_COMMANDS(VIGIL_STATISTICS_OPERATION_)
#undef VIGIL_STATISTICS_OPERATION_
};

// What callers create, over their connection to the business-logic service.
template <class Client>
using StatisticsProtocol = Loom::protocol::TaskProtocol<Client, StatisticsProtocolCommandsSync>;

}  // namespace Vigil::Statistics
