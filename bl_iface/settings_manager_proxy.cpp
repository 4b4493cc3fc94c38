/*
 * Turns calls on the settings manager into requests on the shared client and turns the answers
 * back into task objects or settings. Apart from the generic settings read, an operation builds
 * its wire request, runs the command inside Guarded, hands the answer's error to CheckOutcome, and
 * only then writes a result. That order is what keeps an output argument unchanged when a request
 * is refused. The operations for a single task class are generated by a macro and share three
 * templates, which receive the command to send as a callable. No state is kept here besides the
 * client pointer.
 */
#include "bl_iface/settings_manager_proxy.h"

#include <utility>

namespace BLIface::Proxy {

// A macro rather than a function, so that BLIFACE_RAISE_SITE expands inside the public method; the
// templates below take the finished site as a parameter for the same reason.
#define SETTINGS_SITE BLIFACE_RAISE_SITE(SettingsManagerSubsystem)

SettingsManagerSync::SettingsManagerSync(BLSyncClientP client) : client_(std::move(client)) {}

// The lookup fetches the whole task list and searches it here, so finding one task costs as much
// as GetTaskList.
TaskP SettingsManagerSync::GetTask(const Task::TaskID& id) {
  const auto site = SETTINGS_SITE;
  Settings::Proto_TaskDescriptions answer;
  Guarded(site, [&] { client_->commands.Get_Task_List(answer); });
  CheckOutcome(answer.Error, site);
  // Converted once to the unsigned wire form, so the loop compares like with like.
  const unsigned long long wanted = ToWire(id).Id;
  for (const auto& description : answer.Descriptions)
    if (description->TaskId.Id == wanted) return CreateProxyTask(*description, client_);
  // Reached for an empty list too. No return statement follows, so Raise must not come back.
  site.Raise(ErrorReason::InvalidTaskId);
}

void SettingsManagerSync::GetTaskList(std::vector<TaskP>& tasks) {
  const auto site = SETTINGS_SITE;
  Settings::Proto_TaskDescriptions answer;
  Guarded(site, [&] { client_->commands.Get_Task_List(answer); });
  CheckOutcome(answer.Error, site);
  for (const auto& description : answer.Descriptions)
    tasks.push_back(CreateProxyTask_(description, client_));
}

void SettingsManagerSync::DeleteTask(TaskP task) {
  const auto site = SETTINGS_SITE;
  // Runs before the guard and dereferences the task, which must not be null. Only the persistent
  // identifier is read; the task object itself is not changed by the deletion.
  const Loom::Settings::TaskID id = ToWire(task->GetPersistentTaskId());
  Settings::CommandError answer;
  Guarded(site, [&] { client_->commands.Del_Task_Settings(id, answer); });
  CheckOutcome(answer, site);
}

void SettingsManagerSync::SetTaskName(TaskP task, const wchar_t* name) {
  const auto site = SETTINGS_SITE;
  // The request carries the identifier and a TaskSettings built from the name alone, so no class
  // settings travel with a rename.
  const Settings::Proto_TaskName request(ToWire(task->GetPersistentTaskId()),
                                         ConfiguratorIface::Settings::TaskSettings(name));
  Settings::CommandError answer;
  Guarded(site, [&] { client_->commands.Set_Task_Name(request, answer); });
  CheckOutcome(answer, site);
}

void SettingsManagerSync::GetTaskSettings(TaskP, ITaskSettingsResult&) {
  SETTINGS_SITE.Raise(ErrorReason::NotImplemented);
}

void SettingsManagerSync::GetProductSettings(ConfiguratorIface::Settings::ProductSettings& settings) {
  const auto site = SETTINGS_SITE;
  Settings::Proto_Get_Product_Settings answer;
  Guarded(site, [&] { client_->commands.Get_Product_Settings(answer); });
  CheckOutcome(answer.Error, site);
  settings = answer.Settings;
}

void SettingsManagerSync::SetProductSettings(
    const ConfiguratorIface::Settings::ProductSettings& settings) {
  const auto site = SETTINGS_SITE;
  Settings::Proto_Set_Product_Settings request;
  // The complete structure is sent, not a difference. To change one value, read with
  // GetProductSettings, edit the copy and send it all back.
  request.Settings = settings;
  Settings::CommandError answer;
  Guarded(site, [&] { client_->commands.Set_Product_Settings(request, answer); });
  CheckOutcome(answer, site);
}

// S selects the wire type Proto_Create_Settings<S>, and send names the command. The returned task
// is built from the service's description, not from the name argument, so it carries the
// identifier, name and class the service reported.
template <class S, class Send>
TaskP SettingsManagerSync::Create(const RaiseSite& site, const wchar_t* name, const S& settings,
                                  Send send) {
  Settings::Proto_Create_Settings<S> request;
  request.TaskSettings.Name = name;
  request.Settings = settings;
  Settings::Proto_TaskDescription answer;
  Guarded(site, [&] { send(request, answer); });
  CheckOutcome(answer.Error, site);
  return CreateProxyTask(answer.Description, client_);
}

template <class S, class Send>
void SettingsManagerSync::GetSettings(const RaiseSite& site, const TaskP& task, S& settings,
                                      Send send) {
  const Loom::Settings::TaskID id = ToWire(task->GetPersistentTaskId());
  Settings::Proto_Get_Settings<S> answer;
  Guarded(site, [&] { send(id, answer); });
  CheckOutcome(answer.Error, site);
  // Assigned only after CheckOutcome, since the answer's settings mean nothing when it holds an
  // error.
  settings = answer.Settings;
}

template <class S, class Send>
void SettingsManagerSync::SetSettings(const RaiseSite& site, const TaskP& task, const S& settings,
                                      Send send) {
  Settings::Proto_Set_Settings<S> request;
  request.TaskId = ToWire(task->GetPersistentTaskId());
  request.Settings = settings;
  Settings::CommandError answer;
  Guarded(site, [&] { send(request, answer); });
  CheckOutcome(answer, site);
}

// Name is pasted into both the method and the command: a Name of Update would define
// CreateUpdateTask, which calls Create_Update_Task. Number is not used in these bodies; the class
// is expressed by the chosen command.
#define BLIFACE_CLASS_OPERATIONS_(Name, Number, S)                                           \
  TaskP SettingsManagerSync::Create##Name##Task(const wchar_t* name, const S& settings) {      \
    return Create(SETTINGS_SITE, name, settings, [this](const auto& request, auto& answer) {   \
      client_->commands.Create_##Name##_Task(request, answer);                                \
    });                                                                                        \
  }                                                                                            \
  void SettingsManagerSync::Get##Name##TaskSettings(TaskP task, S& settings) {                 \
    GetSettings(SETTINGS_SITE, task, settings, [this](const auto& id, auto& answer) {          \
      client_->commands.Get_##Name##_Task_Settings(id, answer);                               \
    });                                                                                        \
  }                                                                                            \
  void SettingsManagerSync::Set##Name##TaskSettings(TaskP task, const S& settings) {           \
    SetSettings(SETTINGS_SITE, task, settings, [this](const auto& request, auto& answer) {     \
      client_->commands.Set_##Name##_Task_Settings(request, answer);                          \
    });                                                                                        \
  }
// The header declares its methods from the same list, so a class added there needs matching
// create, get and set commands on the client.
BLIFACE_TASK_CLASSES(BLIFACE_CLASS_OPERATIONS_)
#undef BLIFACE_CLASS_OPERATIONS_

}  // namespace BLIface::Proxy
