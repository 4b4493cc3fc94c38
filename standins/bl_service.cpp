/*
 * Answers the business-logic commands by calling the product model and packing its result into the
 * reply for that command. Serve first offers a command to the scan and schedule services, then
 * handles the fixed command ids in a switch, and last tries the settings and creation commands
 * that exist for each task class. A scripted refusal takes the place of the model's own outcome,
 * so the caller can make a command fail without touching the model. A command that none of these
 * steps knows yields an empty optional.
 */
#include "standins/bl_service.h"

#include <stdexcept>
#include <utility>

#include "Loom/protocol/payload.h"
#include "standins/payload_io.h"
#include "bl_iface/bl_commands.h"

namespace Standins {

namespace {

namespace C = BLIface::Commands;
using fabric::Serialization::ContainerPtr;
using Refusal = std::optional<BLS::CommandError>;

// The answer's outcome: the scripted refusal, or what `act` returns.
template <class Act>
BLS::CommandError Outcome(const Refusal& refusal, Act act) {
  // `act` is not called when a refusal is given, so a refused command changes nothing in the
  // model, and the answer's other fields keep their initial values. It runs before Outcome
  // returns, which is why the callers' lambdas may capture locals by reference.
  return refusal ? *refusal : act();
}

}  // namespace

// The schedule service gets the same model, so both work on one set of tasks. It is built from
// model_, not from the moved-from parameter, and so relies on model_ being declared first.
BLService::BLService(std::shared_ptr<ProductModel> model)
    : model_(std::move(model)), schedules_(std::make_shared<ScheduleService>(model_)) {}

// An empty optional means the command is not served here, which differs from an answer carrying an
// error. `command` and `refusal` are passed on unchanged, so a refusal also reaches the two inner
// services.
std::optional<ContainerPtr> BLService::Serve(const Command& command, const Refusal& refusal) {
  if (command.protocol_id != C::kInterface) return std::nullopt;
  // The first service to give an answer ends the search, so an id served here never reaches the
  // switch below.
  if (auto answer = scans_->Serve(command, refusal)) return answer;
  if (auto answer = schedules_->Serve(command, refusal)) return answer;
  ProductModel& m = *model_;
  switch (command.id) {
    case C::Get_Product_Settings: {
      BLS::Proto_Get_Product_Settings answer;
      answer.Error = Outcome(refusal, [&] {
        answer.Settings = m.GetProductSettings();
        return BLS::CommandError();
      });
      return Write(answer);
    }
    case C::Set_Product_Settings: {
      // The request is decoded outside Outcome, so this happens even for a command that will be
      // refused. The same holds for the other commands that carry a request.
      const auto request = Read<BLS::Proto_Set_Product_Settings>(command);
      return Write(Outcome(refusal, [&] { return m.SetProductSettings(request.Settings); }));
    }
    case C::Set_Task_Name: {
      const auto request = Read<BLS::Proto_TaskName>(command);
      return Write(Outcome(refusal,
                           [&] { return m.Rename(request.TaskId.Id, request.TaskSettings.Name); }));
    }
    case C::Del_Task_Settings: {
      const auto id = Read<Loom::Settings::TaskID>(command);
      return Write(Outcome(refusal, [&] { return m.Delete(id.Id); }));
    }
    case C::Get_Task_List: {
      BLS::Proto_TaskDescriptions answer;
      answer.Error = Outcome(refusal, [&] {
        // The answer holds its descriptions through shared pointers, so each one is copied into an
        // object of its own.
        for (const auto& d : m.Tasks())
          answer.Descriptions.push_back(std::make_shared<BLS::TaskDescription>(d));
        return BLS::CommandError();
      });
      return Write(answer);
    }
    case C::Start_Task: {
      const auto id = Read<Loom::Settings::TaskID>(command);
      BLS::Proto_StartTaskDescription answer;
      // The model receives the answer's own TaskId.Id as its second argument, so an id it stores
      // there goes back with the outcome. Runtime, History and Progress below are handed a field
      // of the answer in the same way.
      answer.Error = Outcome(refusal, [&] { return m.Start(id.Id, answer.TaskId.Id); });
      return Write(answer);
    }
    // These three carry the same request, a task id, and answer with the bare outcome, so one body
    // serves them and picks the model call by command id.
    case C::Stop_Task:
    case C::Suspend_Task:
    case C::Resume_Task: {
      const auto id = Read<Loom::Settings::TaskID>(command);
      return Write(Outcome(refusal, [&] {
        if (command.id == C::Stop_Task) return m.Stop(id.Id);
        if (command.id == C::Suspend_Task) return m.Suspend(id.Id);
        return m.Resume(id.Id);
      }));
    }
    case C::Get_Runtime_Task: {
      const auto id = Read<Loom::Settings::TaskID>(command);
      BLS::Proto_RuntimeTaskDescription answer;
      answer.Error = Outcome(refusal, [&] { return m.Runtime(id.Id, answer.Description); });
      return Write(answer);
    }
    case C::Get_Runtime_Task_List: {
      BLS::Proto_RuntimeTaskDescriptions answer;
      answer.Error = Outcome(refusal, [&] {
        for (const auto& d : m.RuntimeList())
          answer.Descriptions.push_back(std::make_shared<BLS::RuntimeTaskDescription>(d));
        return BLS::CommandError();
      });
      return Write(answer);
    }
    case C::Get_Historical_Task_Info: {
      const auto id = Read<Loom::Settings::TaskID>(command);
      BLS::Proto_HistoryTaskDescription answer;
      answer.Error = Outcome(refusal, [&] { return m.History(id.Id, answer.Description); });
      return Write(answer);
    }
    case C::Get_Task_Progress_Info: {
      const auto id = Read<Loom::Settings::TaskID>(command);
      BLS::Proto_TaskProgressDescription answer;
      answer.Error = Outcome(refusal, [&] { return m.Progress(id.Id, answer.Percent); });
      return Write(answer);
    }
    // Not an error yet: the ids of the task-class commands are computed from the class number and
    // are compared after the switch.
    default:
      break;
  }

// Expands to three tests for one task class: get settings, set settings and create a task. Cls is
// pasted into the message type names, and Number selects the command ids. In the get branch the
// task id is copied into the answer before Outcome runs, so a refused request still names its
// task. Each branch returns, so expansions can follow one another without an else.
#define STANDINS_CLASS_COMMANDS_(Cls, Number, S)                                        \
  if (command.id == C::GetSettingsId(Number)) {                                          \
    const auto id = Read<Loom::Settings::TaskID>(command);                               \
    BLS::Proto_Get_##Cls##_Settings answer;                                             \
    answer.TaskId = id;                                                                  \
    answer.Error = Outcome(refusal, [&] { return m.GetSettings(id.Id, answer.Settings); }); \
    return Write(answer);                                                                \
  }                                                                                      \
  if (command.id == C::SetSettingsId(Number)) {                                          \
    const auto request = Read<BLS::Proto_Set_##Cls##_Settings>(command);                \
    return Write(Outcome(refusal,                                                        \
                         [&] { return m.SetSettings(request.TaskId.Id, request.Settings); })); \
  }                                                                                      \
  if (command.id == C::CreateTaskId(Number)) {                                           \
    const auto request = Read<BLS::Proto_Create_##Cls##_Settings>(command);             \
    BLS::Proto_TaskDescription answer;                                                   \
    answer.Error = Outcome(refusal, [&] {                                                \
      return m.Create(request.TaskSettings.Name, request.Settings, answer.Description);  \
    });                                                                                  \
    return Write(answer);                                                                \
  }
  // Applies the macro to each class of the list, so a class added there needs its Proto_Get_,
  // Proto_Set_ and Proto_Create_ types and matching model overloads for this to compile.
  BLIFACE_TASK_CLASSES(STANDINS_CLASS_COMMANDS_)
#undef STANDINS_CLASS_COMMANDS_
  return std::nullopt;
}

}  // namespace Standins
