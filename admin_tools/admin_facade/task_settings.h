// The settings of any task as one value, and the two visitors that hand such
// a value to the business-logic settings manager, whose operations come one
// per settings type. Both the variant's alternatives and the visitors'
// operators derive from the task-class table (BLIFACE_TASK_CLASSES).
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "bl_iface/bl_messages.h"
#include "bl_iface/settings_manager_proxy.h"

namespace Vigil {

namespace detail {
// The table's types with a leading placeholder, dropped below.
#define VIGIL_TASK_SETTINGS_ALTERNATIVE_(Name, Number, S) , S
template <class Placeholder, class... Settings>
struct TaskSettingsOf {
  using type = std::variant<Settings...>;
};
using TaskSettingsVariant =
    TaskSettingsOf<void BLIFACE_TASK_CLASSES(VIGIL_TASK_SETTINGS_ALTERNATIVE_)>::type;
#undef VIGIL_TASK_SETTINGS_ALTERNATIVE_
}  // namespace detail

// One alternative per task class, in the table's order (event manager first,
// which a default-constructed value holds).
using TaskSettings = detail::TaskSettingsVariant;

// Writes the held settings to `task` through the matching "set" operation of
// the manager. The manager's exceptions pass unchanged.
class SetSettingsVisitor {
 public:
  SetSettingsVisitor(std::shared_ptr<BLIface::Proxy::ISettingsManagerSync> manager,
                     std::shared_ptr<BLIface::Proxy::ITask> task);

#define VIGIL_SET_OPERATOR_(Name, Number, S) void operator()(const S& settings) const;
  BLIFACE_TASK_CLASSES(VIGIL_SET_OPERATOR_)
#undef VIGIL_SET_OPERATOR_

 private:
  std::shared_ptr<BLIface::Proxy::ISettingsManagerSync> manager_;
  std::shared_ptr<BLIface::Proxy::ITask> task_;
};

// Creates a task called `name` (which must outlive the visitor) with the held
// settings through the matching "create" operation, and returns it.
// std::runtime_error "Couldn't create task" when the manager answers with no
// task or one whose persistent identifier is null; the manager's exceptions
// pass unchanged.
class CreateTaskVisitor {
 public:
  CreateTaskVisitor(std::shared_ptr<BLIface::Proxy::ISettingsManagerSync> manager,
                    const std::wstring& name);

#define VIGIL_CREATE_OPERATOR_(Name, Number, S) \
  BLIface::Proxy::TaskP operator()(const S& settings) const;
  BLIFACE_TASK_CLASSES(VIGIL_CREATE_OPERATOR_)
#undef VIGIL_CREATE_OPERATOR_

  // `task`, or the "Couldn't create task" error.
  BLIface::Proxy::TaskP validateCreatedTask(BLIface::Proxy::TaskP task) const;

 private:
  std::shared_ptr<BLIface::Proxy::ISettingsManagerSync> manager_;
  const std::wstring& name_;
};

}  // namespace Vigil
