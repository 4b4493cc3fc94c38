/*
 * Turns each method of the command stub into one synchronous SendCommand exchange. A method only
 * pairs a command id with its request and answer types; the two private Send templates add the
 * interface number, the addressee numbers and the client fixed at construction. The get, set and
 * create methods of the task classes are stamped out by a macro over the class list. At the end,
 * BLTask joins a request client and the stub over one transport, and the factory returns that pair
 * under shared ownership.
 */
#include "bl_iface/bl_commands.h"

#include <utility>

namespace BLIface {

using Loom::protocol::SyncClientHelpers::SendCommand;

// The stub becomes a co-owner of the client, so the client outlives every call made through the
// stub.
BLTaskCommandsSync::BLTaskCommandsSync(unsigned long long first, unsigned long long second,
                                       std::shared_ptr<Loom::protocol::ISyncClient> client)
    : first_(first), second_(second), client_(std::move(client)) {}

// Defined here and not in the header because every use is in this source file; a call from another
// one would not link. There is no return value, so a failed exchange leaves only by exception.
template <class Request, class Answer>
void BLTaskCommandsSync::Send(Commands::id_t command, const Request& request, Answer& answer) {
  SendCommand(client_, Commands::kInterface, command, first_, second_, request, answer);
}

// Chosen by argument count: a command without a request body passes just its id and the answer.
template <class Answer>
void BLTaskCommandsSync::Send(Commands::id_t command, Answer& answer) {
  SendCommand(client_, Commands::kInterface, command, first_, second_, answer);
}

void BLTaskCommandsSync::Get_Product_Settings(Settings::Proto_Get_Product_Settings& answer) {
  Send(Commands::Get_Product_Settings, answer);
}
void BLTaskCommandsSync::Set_Product_Settings(const Settings::Proto_Set_Product_Settings& request,
                                              Settings::CommandError& answer) {
  Send(Commands::Set_Product_Settings, request, answer);
}
void BLTaskCommandsSync::Set_Task_Name(const Settings::Proto_TaskName& request,
                                       Settings::CommandError& answer) {
  Send(Commands::Set_Task_Name, request, answer);
}
void BLTaskCommandsSync::Del_Task_Settings(const Loom::Settings::TaskID& request,
                                           Settings::CommandError& answer) {
  Send(Commands::Del_Task_Settings, request, answer);
}
void BLTaskCommandsSync::Get_Task_List(Settings::Proto_TaskDescriptions& answer) {
  Send(Commands::Get_Task_List, answer);
}

// Defines three methods per task class, with ids 20 apart from class to class: number 2 gives 43
// for get, 44 for set and 45 for create. Number 0 would give 3, 4 and 5, which already belong to
// the product settings and task name commands.
#define BLIFACE_CLASS_COMMANDS_(Name, Number, S)                                           \
  void BLTaskCommandsSync::Get_##Name##_Task_Settings(                                     \
      const Loom::Settings::TaskID& request, Settings::Proto_Get_##Name##_Settings& answer) { \
    Send(Commands::GetSettingsId(Number), request, answer);                                \
  }                                                                                        \
  void BLTaskCommandsSync::Set_##Name##_Task_Settings(                                     \
      const Settings::Proto_Set_##Name##_Settings& request, Settings::CommandError& answer) { \
    Send(Commands::SetSettingsId(Number), request, answer);                                \
  }                                                                                        \
  void BLTaskCommandsSync::Create_##Name##_Task(                                           \
      const Settings::Proto_Create_##Name##_Settings& request,                             \
      Settings::Proto_TaskDescription& answer) {                                           \
    Send(Commands::CreateTaskId(Number), request, answer);                                 \
  }
// The header expands the same list for its declarations, so a class added to the list gains both
// at once, provided its message types exist under the pasted names.
BLIFACE_TASK_CLASSES(BLIFACE_CLASS_COMMANDS_)
#undef BLIFACE_CLASS_COMMANDS_

void BLTaskCommandsSync::Start_Task(const Loom::Settings::TaskID& request,
                                    Settings::Proto_StartTaskDescription& answer) {
  // Start takes the persistent identifier, while stop, suspend and resume take the runtime one.
  // Both are the same TaskID type, so the compiler cannot catch a mix-up.
  Send(Commands::Start_Task, request, answer);
}
void BLTaskCommandsSync::Stop_Task(const Loom::Settings::TaskID& request,
                                   Settings::CommandError& answer) {
  Send(Commands::Stop_Task, request, answer);
}
void BLTaskCommandsSync::Suspend_Task(const Loom::Settings::TaskID& request,
                                      Settings::CommandError& answer) {
  Send(Commands::Suspend_Task, request, answer);
}
void BLTaskCommandsSync::Resume_Task(const Loom::Settings::TaskID& request,
                                     Settings::CommandError& answer) {
  Send(Commands::Resume_Task, request, answer);
}
void BLTaskCommandsSync::Get_Runtime_Task(const Loom::Settings::TaskID& request,
                                          Settings::Proto_RuntimeTaskDescription& answer) {
  Send(Commands::Get_Runtime_Task, request, answer);
}
void BLTaskCommandsSync::Get_Runtime_Task_List(Settings::Proto_RuntimeTaskDescriptions& answer) {
  Send(Commands::Get_Runtime_Task_List, answer);
}
void BLTaskCommandsSync::Get_Historical_Task_Info(const Loom::Settings::TaskID& request,
                                                  Settings::Proto_HistoryTaskDescription& answer) {
  Send(Commands::Get_Historical_Task_Info, request, answer);
}
// Expects the runtime identifier, unlike Get_Historical_Task_Info just above.
void BLTaskCommandsSync::Get_Task_Progress_Info(const Loom::Settings::TaskID& request,
                                                Settings::Proto_TaskProgressDescription& answer) {
  Send(Commands::Get_Task_Progress_Info, request, answer);
}

// Ids in the product block have gaps (0x200001 is followed by 0x200003), so take them from the
// enum and never by counting.
void BLTaskCommandsSync::BasesRollback(Vigil::Settings::CommandError& answer) {
  Send(Commands::BasesRollback, answer);
}
void BLTaskCommandsSync::AddSchedule(const Vigil::Settings::TaskRules& request,
                                     Vigil::Settings::CommandError& answer) {
  Send(Commands::AddSchedule, request, answer);
}
void BLTaskCommandsSync::GetSchedule(const Loom::Settings::TaskID& request,
                                     Vigil::Settings::TaskRulesAndError& answer) {
  Send(Commands::GetSchedule, request, answer);
}
void BLTaskCommandsSync::PredictSchedule(const Vigil::Settings::Schedule::ScheduleQuery& request,
                                         Vigil::Settings::QueryResultAndError& answer) {
  Send(Commands::PredictSchedule, request, answer);
}
// Returns only once the answer has been read or the exchange has failed; meanwhile other threads
// using the same client wait on its lock.
void BLTaskCommandsSync::ScanFile(const Vigil::Settings::ScanRequest& request,
                                  Vigil::Settings::ScanResult& answer) {
  Send(Commands::ScanFile, request, answer);
}
// Only the Filename message is sent; the stub itself opens no file.
void BLTaskCommandsSync::ExportProduct(const Vigil::Settings::Filename& request,
                                       Vigil::Settings::CommandError& answer) {
  Send(Commands::ExportProduct, request, answer);
}
void BLTaskCommandsSync::ImportProduct(const Vigil::Settings::Filename& request,
                                       Vigil::Settings::CommandError& answer) {
  Send(Commands::ImportProduct, request, answer);
}

// Relies on `client` being declared before `commands`: members are built in declaration order, so
// the stub copies a pointer that is already set.
BLTask<Loom::protocol::SyncClient>::BLTask(CommonFiles::Transport::SyncTransportP transport)
    : client(std::make_shared<Loom::protocol::SyncClient>(std::move(transport))),
      commands(0, 0, client) {}

namespace Proxy {

// Each call builds a separate client, so only users of the same returned pointer are serialized
// with one another.
BLSyncClientP CreateBLSyncClient(CommonFiles::Transport::SyncTransportP transport) {
  return std::make_shared<BLTask<Loom::protocol::SyncClient>>(std::move(transport));
}

}  // namespace Proxy
}  // namespace BLIface
