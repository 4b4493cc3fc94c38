/*
 * Emits the wire instances that the header declares extern, and stops the build when the
 * task-class name table and the configurator's list of class numbers differ.
 */
#include "bl_iface/bl_types.h"

#include <iterator>

#include "bl_iface/task_class.h"
#include "configurator_iface/src/configurator_types.h"

LOOM_WIRE_INSTANCES(, BLIface::Settings::CommandError)
LOOM_WIRE_INSTANCES(, BLIface::Settings::Proto_TaskProgressDescription)

namespace {

// The task-class table names every number of the configurator's list, and
// only those.
constexpr bool SameTaskClassNumbers() {
  using BLIface::Task::TaskClass;
  using ConfiguratorIface::Settings::ClassTypes;
  for (const Loom::Settings::EnumName& row : TaskClass::kNames)
    if (!Loom::Settings::detail::IsListed(ClassTypes::kNumbers, row.value)) return false;
  // Equal sizes turn the one-way lookup above into a match both ways, as long as neither list
  // repeats a number.
  return std::size(TaskClass::kNames) == std::size(ClassTypes::kNumbers);
}
static_assert(SameTaskClassNumbers(), "TaskClass names other numbers than ClassTypes lists");

}  // namespace
