#include "bl_iface/bl_types.h"

#include <iterator>

#include "bl_iface/task_class.h"
#include "configurator_iface/src/configurator_types.h"

LOOM_WIRE_INSTANCES(, BLIface::Settings::CommandError)
LOOM_WIRE_INSTANCES(, BLIface::Settings::Proto_TaskProgressDescription)

namespace {

// The configurator's task classes are the business-logic service's numbers,
// named by its table: both tables must list the same numbers.
constexpr bool SameTaskClassNumbers() {
  using BLIface::Task::TaskClass;
  using ConfiguratorIface::Settings::ClassTypes;
  for (const Loom::Settings::EnumName& row : TaskClass::kNames)
    if (!Loom::Settings::detail::IsListed(ClassTypes::kNumbers, row.value)) return false;
  return std::size(TaskClass::kNames) == std::size(ClassTypes::kNumbers);
}
static_assert(SameTaskClassNumbers(), "ClassTypes and TaskClass list different numbers");

}  // namespace
