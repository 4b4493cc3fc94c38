/*
 * Expands the task-class table into one call operator per settings type, so that std::visit on a
 * TaskSettings value picks the manager's operation by overload resolution. A class added to the
 * table therefore needs matching Set and Create methods in the manager, or this code stops
 * compiling.
 */
#include "admin_tools/admin_facade/task_settings.h"

#include <stdexcept>
#include <utility>

namespace Vigil {

SetSettingsVisitor::SetSettingsVisitor(
    std::shared_ptr<BLIface::Proxy::ISettingsManagerSync> manager,
    std::shared_ptr<BLIface::Proxy::ITask> task)
    : manager_(std::move(manager)), task_(std::move(task)) {}

#define VIGIL_SET_OPERATOR_(Name, Number, S)                    \
  void SetSettingsVisitor::operator()(const S& settings) const { \
    manager_->Set##Name##TaskSettings(task_, settings);          \
  }
BLIFACE_TASK_CLASSES(VIGIL_SET_OPERATOR_)
#undef VIGIL_SET_OPERATOR_

CreateTaskVisitor::CreateTaskVisitor(
    std::shared_ptr<BLIface::Proxy::ISettingsManagerSync> manager, const std::wstring& name)
    : manager_(std::move(manager)), name_(name) {}

#define VIGIL_CREATE_OPERATOR_(Name, Number, S)                                        \
  BLIface::Proxy::TaskP CreateTaskVisitor::operator()(const S& settings) const {       \
    return validateCreatedTask(manager_->Create##Name##Task(name_.c_str(), settings)); \
  }
BLIFACE_TASK_CLASSES(VIGIL_CREATE_OPERATOR_)
#undef VIGIL_CREATE_OPERATOR_

BLIface::Proxy::TaskP CreateTaskVisitor::validateCreatedTask(BLIface::Proxy::TaskP task) const {
  // The pointer is tested first because the identifier is read through it; the short circuit keeps
  // a null answer from being dereferenced.
  if (!task || task->GetPersistentTaskId().IsNull())
    throw std::runtime_error("Couldn't create task");
  return task;
}

}  // namespace Vigil
