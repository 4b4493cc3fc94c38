// The statistics task's commands, sent over a connection to the
// business-logic service and addressed by the task's two ids.
#pragma once

#include <memory>

#include "Loom/protocol/task_protocol.h"
#include "statistics_iface/src/settings/statistics_types.h"

namespace Vigil::Statistics {

// Command ids; 8 to 13 are not used here.
struct StatisticsCommand {
  enum : Loom::protocol::id_t {
    GetProductInfo = 1,
    GetProductStatistics = 2,
    GetQuarantineStatistics = 3,
    GetOASTasksStatistics = 4,
    GetODSTasksStatistics = 5,
    GetBackupStatistics = 6,
    GetUpdateStatistics = 7,
    GetTopViruses = 14,
    GetODSTasksStatisticsByTaskId = 15,
    GetUpdateTasksStatisticsByTaskId = 16,
    GetODSTasksStatisticsByRuntimeTaskId = 17,
    DropStatistics = 18,
    GetTasksStatisticsByRuntimeTaskId = 19,
  };
};

// One synchronous exchange per command.
class StatisticsProtocolCommandsSync : public Loom::protocol::TaskCommands {
 public:
  using TaskCommands::TaskCommands;

  void GetProductInfo(AVProductInfo& reply) const {
    Send(StatisticsCommand::GetProductInfo, reply);
  }
  void GetProductStatistics(const DateInterval& request, AVProductStatistics& reply) const {
    Send(StatisticsCommand::GetProductStatistics, request, reply);
  }
  void GetQuarantineStatistics(const DateInterval& request, AVQuarantineStatistics& reply) const {
    Send(StatisticsCommand::GetQuarantineStatistics, request, reply);
  }
  void GetOASTasksStatistics(const DateInterval& request, AVOASTasksStatistics& reply) const {
    Send(StatisticsCommand::GetOASTasksStatistics, request, reply);
  }
  void GetODSTasksStatistics(const DateInterval& request, AVODSTasksStatistics& reply) const {
    Send(StatisticsCommand::GetODSTasksStatistics, request, reply);
  }
  void GetBackupStatistics(const DateInterval& request, AVBackupStatistics& reply) const {
    Send(StatisticsCommand::GetBackupStatistics, request, reply);
  }
  void GetUpdateStatistics(const DateInterval& request, AVUpdateStatistics& reply) const {
    Send(StatisticsCommand::GetUpdateStatistics, request, reply);
  }
  void GetTopViruses(const DateIntervalSegments& request, AVVirusesStatisticsArray& reply) const {
    Send(StatisticsCommand::GetTopViruses, request, reply);
  }
  void GetODSTasksStatisticsByTaskId(const TaskId& request,
                                     AVODSTasksStatisticsByTaskId& reply) const {
    Send(StatisticsCommand::GetODSTasksStatisticsByTaskId, request, reply);
  }
  void GetUpdateTasksStatisticsByTaskId(const DateIntervalTaskId& request,
                                        AVUpdateStatistics& reply) const {
    Send(StatisticsCommand::GetUpdateTasksStatisticsByTaskId, request, reply);
  }
  void GetODSTasksStatisticsByRuntimeTaskId(const RuntimeTaskId& request,
                                            AVODSTasksStatisticsByTaskId& reply) const {
    Send(StatisticsCommand::GetODSTasksStatisticsByRuntimeTaskId, request, reply);
  }
  // Any answer with status 0 completes it; its payload is not read.
  void DropStatistics() const { SendUnanswered(StatisticsCommand::DropStatistics); }
  void GetTasksStatisticsByRuntimeTaskId(const RuntimeTaskId& request,
                                         AVTasksStatisticsByTaskId& reply) const {
    Send(StatisticsCommand::GetTasksStatisticsByRuntimeTaskId, request, reply);
  }
};

// What callers create, over their connection to the business-logic service.
template <class Client>
using StatisticsProtocol = Loom::protocol::TaskProtocol<Client, StatisticsProtocolCommandsSync>;

}  // namespace Vigil::Statistics
