#include "admin_tools/qtgui/src/task_wrapper.h"

#include <exception>
#include <string>

#include <QDebug>

#include "admin_tools/qtgui/src/vigil_manager.h"

namespace VigilManager {

namespace {

// Registered under its full name so that queued signals and QVariants can
// carry it between the event thread and the windows.
const int kMetaTypeId = qRegisterMetaType<TaskPWrapper>("VigilManager::TaskPWrapper");

// Runs `read` on the task, each answer bounded as the service API's calls
// are (short, or long on a thread inside PatientCalls); a failure costs one
// debug line and gives `fallback`, and so does a short read while the
// services do not answer, without the line.
template <class Result, class Read>
Result ReadOr(const BLIface::Proxy::TaskP& task, const char* signature, Result fallback,
              Read read) {
  if (!task) return fallback;
  const CallWait wait;
  if (!wait.mayCall()) return fallback;
  try {
    return read(*task);
  } catch (const std::exception& error) {
    qDebug().noquote() << QString::fromLatin1(signature) + QStringLiteral(": ") +
                              QString::fromUtf8(error.what());
  } catch (...) {
    qDebug().noquote() << QString::fromLatin1(signature) + QStringLiteral(": unknown exception");
  }
  return fallback;
}

}  // namespace

TaskPWrapper::TaskPWrapper(const BLIface::Proxy::TaskP& task) : task_(task) {
  (void)kMetaTypeId;
}

TaskState TaskPWrapper::getCurrentTaskState() const {
  return ReadOr(task_,
                "VigilManager::TaskState VigilManager::TaskPWrapper::getCurrentTaskState() const",
                TaskState(TaskState::Unknown),
                [](BLIface::Proxy::ITask& t) { return TaskState(t.GetCurrentTaskState()); });
}

TaskClass TaskPWrapper::getTaskClass() const {
  return ReadOr(task_, "VigilManager::TaskClass VigilManager::TaskPWrapper::getTaskClass() const",
                TaskClass(TaskClass::Unknown),
                [](BLIface::Proxy::ITask& t) { return TaskClass(t.GetTaskClass()); });
}

int TaskPWrapper::getTaskProgressPercent() {
  return ReadOr(task_, "int VigilManager::TaskPWrapper::getTaskProgressPercent()", 0,
                [](BLIface::Proxy::ITask& t) { return t.GetTaskProgressPercent(); });
}

TaskId TaskPWrapper::getPersistentTaskId() const {
  return ReadOr(
      task_, "const VigilManager::TaskId VigilManager::TaskPWrapper::getPersistentTaskId() const",
      TaskId(0), [](BLIface::Proxy::ITask& t) { return TaskId(t.GetPersistentTaskId().Id()); });
}

time_t TaskPWrapper::getTaskStartTime() const {
  return ReadOr(task_, "time_t VigilManager::TaskPWrapper::getTaskStartTime() const", time_t(0),
                [](BLIface::Proxy::ITask& t) { return t.GetTaskStartTime(); });
}

QString TaskPWrapper::getTaskName() const {
  return ReadOr(task_, "QString VigilManager::TaskPWrapper::getTaskName() const", QString(),
                [](BLIface::Proxy::ITask& t) {
                  const wchar_t* name = t.GetTaskName();
                  return name != nullptr ? QString::fromStdWString(std::wstring(name)) : QString();
                });
}

}  // namespace VigilManager
