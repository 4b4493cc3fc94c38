// The facade's operations on tasks, their settings and schedules.
#include <boost/format.hpp>

#include "admin_tools/admin_facade/admin_facade.h"
#include "admin_tools/admin_facade/admin_trace.h"
#include "admin_tools/admin_facade/debug_timing.h"
#include "bl_iface/bl_error.h"

namespace Vigil {

namespace {

// The persistent identifier, which names the task itself and not one of its runs.
long long IdOf(const AdminFacade::TaskP& task) { return task->GetPersistentTaskId().Id(); }

// The task commands hand a refusal back in their reply, so without this step it would pass
// unnoticed.
void Check(const Vigil::Settings::CommandError& error) {
  if (!error.IsOk()) throw AdminFacade::CommandException(error);
}

}  // namespace

// Never returns null: a task that is not there ends in an exception.
AdminFacade::TaskP AdminFacade::getTask(std::int64_t id) {
  DebugTiming timing("getTask");
  TaskP task;
  try {
    task = getSettingsManager()->GetTask(BLIface::Task::TaskID(id));
  } catch (const BLIface::Error& error) {
    // The manager's way of saying that no task has the id.
    if (error.Reason() != BLIface::ErrorReason::InvalidTaskId) throw;
  }
  // Reached with a null task both when the manager raised InvalidTaskId and when it returned
  // nothing, so callers see the same exception for either. Other errors of the manager have
  // already been passed on unchanged.
  if (!task) {
    const std::string text = "Couldn't find task with id " + std::to_string(id);
    ADMIN_TRACE_FATAL << text;
    throw std::runtime_error(text);
  }
  return task;
}

void AdminFacade::getTaskList(std::vector<TaskP>& tasks) {
  DebugTiming timing("getTaskList");
  getSettingsManager()->GetTaskList(tasks);
  ADMIN_TRACE_DEBUG << "getTaskList: " << tasks.size() << " found";
}

void AdminFacade::getTaskList(std::vector<TaskP>& tasks,
                              BLIface::Task::TaskClass::Type task_class) {
  DebugTiming timing("getTaskListByClass");
  // The full list goes into a local vector, because the caller's may hold entries that must not be
  // filtered. The inner call also leaves its own trace record before the one below.
  std::vector<TaskP> all;
  getTaskList(all);
  // Matches are appended and earlier entries stay. The number traced afterwards is the size of the
  // whole vector: one earlier entry and one match give "2 found".
  for (const TaskP& task : all)
    if (task->GetTaskClass() == task_class) tasks.push_back(task);
  ADMIN_TRACE_DEBUG << "getTaskList(class=" << static_cast<int>(task_class)
                    << "): " << tasks.size() << " found";
}

TaskSettings AdminFacade::getTaskSettings(TaskP task) {
  DebugTiming timing("getTaskSettings");
  const BLIface::Task::TaskClass::Type task_class = task->GetTaskClass();
  switch (task_class) {
// Applied to every row of the class table, this writes one case per class: the ODS row, for
// instance, calls GetODSTaskSettings with that row's settings type. The braces give each case its
// own settings variable, and in_place_type names the variant's alternative outright instead of
// leaving it to conversion.
#define VIGIL_GET_SETTINGS_(Name, Number, S)                             \
  case BLIface::Task::TaskClass::Name: {                                 \
    S settings;                                                          \
    getSettingsManager()->Get##Name##TaskSettings(task, settings);       \
    return TaskSettings(std::in_place_type<S>, std::move(settings));     \
  }
    BLIFACE_TASK_CLASSES(VIGIL_GET_SETTINGS_)
#undef VIGIL_GET_SETTINGS_
    default:
      break;
  }
  // Reached just for a class without a row in the table, before any settings are requested. Class
  // 9 gives "Unknown task class (9)".
  throw std::runtime_error(
      (boost::format("Unknown task class (%1%)") % static_cast<int>(task_class)).str());
}

void AdminFacade::setTaskSettings(TaskP task, const TaskSettings& settings) {
  // The visitor is called with the alternative that the variant holds, so the type of the settings
  // decides what is sent; this method does not compare it with the task's class.
  std::visit(SetSettingsVisitor(getSettingsManager(), task), settings);
}

ConfiguratorIface::Settings::ProductSettings AdminFacade::getProductSettings() {
  ConfiguratorIface::Settings::ProductSettings settings;
  getSettingsManager()->GetProductSettings(settings);
  return settings;
}

void AdminFacade::setProductSettings(const ConfiguratorIface::Settings::ProductSettings& settings) {
  getSettingsManager()->SetProductSettings(settings);
}

void AdminFacade::startResumeTask(TaskP task, bool resume) {
  const Loom::Settings::TaskState::Type state = task->GetCurrentTaskState();
  // Either state means that the task runs, whichever of the two requests was made. Every other
  // state is sent on, even resuming a stopped task, and the task manager decides.
  if (state == Loom::Settings::TaskState::Started ||
      state == Loom::Settings::TaskState::Resumed) {
    ADMIN_TRACE_INFO << "Task is already started (resumed) (state=" << static_cast<int>(state)
                     << ")";
    return;
  }
  if (resume)
    getTaskManager()->ResumeTask(task);
  else
    getTaskManager()->StartTask(task);
}

void AdminFacade::startTask(TaskP task) {
  DebugTiming timing("startTask");
  // Traced before the state is looked at, so the attempt is on record even when nothing is sent.
  ADMIN_TRACE_DEBUG << "startTask('" << IdOf(task) << "')";
  startResumeTask(task, false);
}

void AdminFacade::resumeTask(TaskP task) {
  DebugTiming timing("resumeTask");
  ADMIN_TRACE_DEBUG << "resumeTask('" << IdOf(task) << "')";
  startResumeTask(task, true);
}

void AdminFacade::stopTask(TaskP task) {
  DebugTiming timing("stopTask");
  ADMIN_TRACE_DEBUG << "stopTask('" << IdOf(task) << "')";
  // Just this state is skipped; a suspended task, for one, still gets the stop request.
  if (task->GetCurrentTaskState() == Loom::Settings::TaskState::Stopped) {
    ADMIN_TRACE_INFO << "Task is already stopped";
    return;
  }
  getTaskManager()->StopTask(task);
}

void AdminFacade::suspendTask(TaskP task) {
  DebugTiming timing("suspendTask");
  ADMIN_TRACE_DEBUG << "suspendTask('" << IdOf(task) << "')";
  // As with stopping, only the exact target state is skipped.
  if (task->GetCurrentTaskState() == Loom::Settings::TaskState::Suspended) {
    ADMIN_TRACE_INFO << "Task is already suspended";
    return;
  }
  getTaskManager()->SuspendTask(task);
}

void AdminFacade::removeTask(TaskP task) {
  DebugTiming timing("removeTask");
  ADMIN_TRACE_DEBUG << "removeTask('" << IdOf(task) << "')";
  getSettingsManager()->DeleteTask(task);
}

AdminFacade::TaskP AdminFacade::createTask(const std::wstring& name,
                                           const TaskSettings& settings) {
  DebugTiming timing(L"createTask " + name);
  // As when settings are written, the alternative held selects what is created; no class is passed
  // separately.
  return std::visit(CreateTaskVisitor(getSettingsManager(), name), settings);
}

void AdminFacade::rollbackBases() {
  DebugTiming timing("rollbackBases");
  Vigil::Settings::CommandError error;
  getBLTaskCommands()->BasesRollback(error);
  Check(error);
}

void AdminFacade::setTaskSchedule(TaskP task,
                                  const Vigil::Settings::Schedule::ScheduleSettings& schedule) {
  Vigil::Settings::TaskRules rules;
  // The identifier is signed in the task and unsigned in the rules, hence the cast.
  rules.TaskId = Loom::Settings::TaskID(static_cast<unsigned long long>(IdOf(task)));
  rules.Schedule = schedule;
  Vigil::Settings::CommandError error;
  getBLTaskCommands()->AddSchedule(rules, error);
  Check(error);
}

bool AdminFacade::getTaskSchedule(TaskP task,
                                  Vigil::Settings::Schedule::ScheduleSettings& schedule) {
  DebugTiming timing("getTaskSchedule");
  Vigil::Settings::TaskRulesAndError reply;
  getBLTaskCommands()->GetSchedule(
      Loom::Settings::TaskID(static_cast<unsigned long long>(IdOf(task))), reply);
  // Before the copy below, so a refusal leaves the caller's schedule untouched. The result is true
  // whenever the method returns; failure shows as an exception and never as false.
  Check(reply.Error);
  schedule = reply.Schedule;
  return true;
}

Vigil::Settings::Schedule::QueryResult AdminFacade::scheduleQuery(
    std::uint64_t task_id, Vigil::Settings::Schedule::QueryType::Type type,
    const Vigil::Statistics::DateInterval& interval) {
  DebugTiming timing("scheduleQuery");
  Vigil::Settings::Schedule::ScheduleQuery query;
  query.QueryType = type;
  // The dates go out as given. Unlike in the statistics requests, an end of 0 is not replaced by
  // the current time, and {-1, -1} arrives as it is.
  query.BeginDate = interval.BeginDate;
  query.EndDate = interval.EndDate;
  query.TaskId = task_id;
  Vigil::Settings::QueryResultAndError reply;
  getBLTaskCommands()->PredictSchedule(query, reply);
  Check(reply.Error);
  return reply.Result;
}

}  // namespace Vigil
