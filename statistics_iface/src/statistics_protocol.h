// The statistics task's commands, sent over a connection to the
// business-logic service and addressed by the task's two ids.
#pragma once

#include <memory>

#include "Loom/protocol/sync_client.h"
#include "Loom/protocol/task_address.h"
#include "statistics_iface/src/settings/statistics_types.h"

namespace Vigil::Statistics {

// The product's services answer under this protocol id.
inline constexpr Loom::protocol::id_t kStatisticsProtocolId = 1415;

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

// One synchronous exchange per command. Every failure is an exception; a
// reply that fails to read is left as far as it was read.
class StatisticsProtocolCommandsSync {
 public:
  StatisticsProtocolCommandsSync(unsigned long long task_id, unsigned long long runtime_task_id,
                                 Loom::protocol::ISyncClientP client)
      : task_id_(task_id), runtime_task_id_(runtime_task_id), client_(std::move(client)) {}

  void GetProductInfo(AVProductInfo& reply) const {
    Loom::protocol::ISyncClientP client = client_;
    Loom::protocol::SyncClientHelpers::SendCommand(client, kStatisticsProtocolId,
                                                   StatisticsCommand::GetProductInfo, task_id_,
                                                   runtime_task_id_, reply);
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
  void DropStatistics() const {
    Loom::protocol::ISyncClientP client = client_;
    client->SendCommand(kStatisticsProtocolId, StatisticsCommand::DropStatistics, task_id_,
                        runtime_task_id_, Loom::protocol::create_container());
  }
  void GetTasksStatisticsByRuntimeTaskId(const RuntimeTaskId& request,
                                         AVTasksStatisticsByTaskId& reply) const {
    Send(StatisticsCommand::GetTasksStatisticsByRuntimeTaskId, request, reply);
  }

 private:
  template <class Request, class Reply>
  void Send(Loom::protocol::id_t command, const Request& request, Reply& reply) const {
    Loom::protocol::ISyncClientP client = client_;
    Loom::protocol::SyncClientHelpers::SendCommand(client, kStatisticsProtocolId, command,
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
class StatisticsProtocol {
 public:
  StatisticsProtocol(unsigned long long task_id, unsigned long long runtime_task_id,
                     CommonFiles::Transport::SyncTransportP transport)
      : client_(std::make_shared<Client>(std::move(transport))),
        commands_(Loom::protocol::CheckedTaskId(task_id, "task id"),
                  Loom::protocol::CheckedTaskId(runtime_task_id, "runtime task id"), client_) {}

  const StatisticsProtocolCommandsSync& Commands() const { return commands_; }
  const StatisticsProtocolCommandsSync* operator->() const { return &commands_; }

 private:
  Loom::protocol::ISyncClientP client_;
  StatisticsProtocolCommandsSync commands_;
};

}  // namespace Vigil::Statistics
