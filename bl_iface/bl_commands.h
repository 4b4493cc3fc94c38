// The command stub of the business-logic service: one method per command,
// each sending exactly one command request (interface 0, the command's id,
// the stub's two addressee numbers) and reading exactly one answer into the
// caller's object. The stub does not judge answers: a refusal comes back as a
// CommandError whose Type is not Success.
//
// Command identifiers:
//   3..7                   product settings, task names, deletion, task list
//   20c+3, 20c+4, 20c+5    get, set, create for the task class numbered c
//   0x100000..0x100007     task manager
//   0x200001..0x200017     product operations
#pragma once

#include <memory>

#include "Loom/protocol/sync_client.h"
#include "bl_iface/bl_messages.h"
#include "bl_iface/control_types.h"
#include "common_files/transport/sync_transport.h"

namespace BLIface {

namespace Commands {

using Loom::protocol::id_t;

// The per-class commands of the class numbered `c`.
constexpr id_t GetSettingsId(id_t c) { return 20 * c + 3; }
constexpr id_t SetSettingsId(id_t c) { return 20 * c + 4; }
constexpr id_t CreateTaskId(id_t c) { return 20 * c + 5; }

enum Id : id_t {
  Get_Product_Settings = 3,
  Set_Product_Settings = 4,
  Set_Task_Name = 5,
  Del_Task_Settings = 6,
  Get_Task_List = 7,

  Start_Task = 0x100000,
  Stop_Task = 0x100001,
  Suspend_Task = 0x100002,
  Resume_Task = 0x100003,
  Get_Runtime_Task = 0x100004,
  Get_Runtime_Task_List = 0x100005,
  Get_Historical_Task_Info = 0x100006,
  Get_Task_Progress_Info = 0x100007,

  BasesRollback = 0x200001,
  AddSchedule = 0x200003,
  GetSchedule = 0x200004,
  PredictSchedule = 0x200006,
  ScanFile = 0x200011,
  ExportProduct = 0x200016,
  ImportProduct = 0x200017,
};

// The service's own interface and addressee numbers.
inline constexpr id_t kInterface = 0;

}  // namespace Commands

// Failures throw and leave the answer without a defined value: the
// transport's exception (Net::Error for the socket transports),
// Loom::protocol::Error (7 "Mismatch type of answer", 6 "Received cmd id
// don`t match to expected cmd id", the answer's status with an empty text, 7
// "Internal data deserialize error"), or the serialization framework's error
// for an answer that cannot be read. Calls from several threads are serialized
// by the request client's lock.
class BLTaskCommandsSync {
 public:
  BLTaskCommandsSync(unsigned long long first, unsigned long long second,
                     std::shared_ptr<Loom::protocol::ISyncClient> client);

  void Get_Product_Settings(Settings::Proto_Get_Product_Settings& answer);
  void Set_Product_Settings(const Settings::Proto_Set_Product_Settings& request,
                            Settings::CommandError& answer);
  void Set_Task_Name(const Settings::Proto_TaskName& request, Settings::CommandError& answer);
  void Del_Task_Settings(const Loom::Settings::TaskID& request, Settings::CommandError& answer);
  void Get_Task_List(Settings::Proto_TaskDescriptions& answer);

#define BLIFACE_CLASS_COMMANDS_(Name, Number, S)                                      \
  void Get_##Name##_Task_Settings(const Loom::Settings::TaskID& request,              \
                                  Settings::Proto_Get_##Name##_Settings& answer);     \
  void Set_##Name##_Task_Settings(const Settings::Proto_Set_##Name##_Settings& request, \
                                  Settings::CommandError& answer);                    \
  void Create_##Name##_Task(const Settings::Proto_Create_##Name##_Settings& request,  \
                            Settings::Proto_TaskDescription& answer);
  BLIFACE_TASK_CLASSES(BLIFACE_CLASS_COMMANDS_)
#undef BLIFACE_CLASS_COMMANDS_

  // Persistent identifier in Start_Task, Get_Runtime_Task and
  // Get_Historical_Task_Info; runtime identifier in the others.
  void Start_Task(const Loom::Settings::TaskID& request,
                  Settings::Proto_StartTaskDescription& answer);
  void Stop_Task(const Loom::Settings::TaskID& request, Settings::CommandError& answer);
  void Suspend_Task(const Loom::Settings::TaskID& request, Settings::CommandError& answer);
  void Resume_Task(const Loom::Settings::TaskID& request, Settings::CommandError& answer);
  void Get_Runtime_Task(const Loom::Settings::TaskID& request,
                        Settings::Proto_RuntimeTaskDescription& answer);
  void Get_Runtime_Task_List(Settings::Proto_RuntimeTaskDescriptions& answer);
  void Get_Historical_Task_Info(const Loom::Settings::TaskID& request,
                                Settings::Proto_HistoryTaskDescription& answer);
  void Get_Task_Progress_Info(const Loom::Settings::TaskID& request,
                              Settings::Proto_TaskProgressDescription& answer);

  void BasesRollback(Vigil::Settings::CommandError& answer);
  void AddSchedule(const Vigil::Settings::TaskRules& request, Vigil::Settings::CommandError& answer);
  void GetSchedule(const Loom::Settings::TaskID& request,
                   Vigil::Settings::TaskRulesAndError& answer);
  void PredictSchedule(const Vigil::Settings::Schedule::ScheduleQuery& request,
                       Vigil::Settings::QueryResultAndError& answer);
  void ScanFile(const Vigil::Settings::ScanRequest& request, Vigil::Settings::ScanResult& answer);
  void ExportProduct(const Vigil::Settings::Filename& request,
                     Vigil::Settings::CommandError& answer);
  void ImportProduct(const Vigil::Settings::Filename& request,
                     Vigil::Settings::CommandError& answer);

 private:
  template <class Request, class Answer>
  void Send(Commands::id_t command, const Request& request, Answer& answer);
  template <class Answer>
  void Send(Commands::id_t command, Answer& answer);

  const unsigned long long first_;
  const unsigned long long second_;
  const std::shared_ptr<Loom::protocol::ISyncClient> client_;
};

template <class Client>
class BLTask;

// The business-logic client: a synchronous request client over a connected
// transport and the stub over it (addressee numbers 0 and 0). Shared by the
// proxies and the task objects they hand out; lives as long as its last holder.
template <>
class BLTask<Loom::protocol::SyncClient> {
 public:
  explicit BLTask(CommonFiles::Transport::SyncTransportP transport);

  std::shared_ptr<Loom::protocol::SyncClient> client;
  BLTaskCommandsSync commands;  // declared after `client`: released first
};

typedef std::shared_ptr<BLTask<Loom::protocol::SyncClient>> BLSyncClientP;

namespace Proxy {

// A new client over `transport`, which the caller has connected.
BLSyncClientP CreateBLSyncClient(CommonFiles::Transport::SyncTransportP transport);

}  // namespace Proxy
}  // namespace BLIface
