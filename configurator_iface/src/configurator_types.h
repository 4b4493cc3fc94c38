// The configurator's generic task types: what every task has whatever its
// class, what every class has, the result of a configurator operation, and
// the task classes.
//
// Only TaskSettings travels: nested in the business-logic service's create
// and rename requests, wire form "__VersionInfo" 1.0, then the name as a wide
// string under tag 2, named "2" (no field has tag 1). ClassTypes::Type types
// the task-type field of stored event headers: a signed 32-bit number, read
// back unchecked.
#pragma once

#include <string>
#include <vector>

#include "Loom/settings/command_error.h"
#include "Loom/settings/enum_value.h"
#include "Loom/settings/settings_instances.h"
#include "configurator_iface/src/class_types.h"
#include "fabric/serialization/struct_decl.h"

namespace ConfiguratorIface {

namespace Protocol {

// The result of a configurator operation; 1 is success, other values are the
// service's own and are carried as numbers.
struct ErrorType {
  enum Type : int { Ok = 1 };
};

}  // namespace Protocol

namespace Settings {

// What every task has: its name.
struct TaskSettings {
  std::wstring Name;

  TaskSettings() = default;
  explicit TaskSettings(const std::wstring& name) : Name(name) {}

  FABRIC_STRUCT(TaskSettings, (1, 0), FABRIC_FIELD_N(Name, 2))
};

// What every task class has; no exchange of this system carries it.
struct TaskClassSettings {
  std::wstring Value;
  std::vector<std::wstring> FirstList;
  std::vector<std::wstring> SecondList;

  FABRIC_STRUCT(TaskClassSettings, (1, 0),
                FABRIC_FIELD_N(Value, 1), FABRIC_FIELD_N(FirstList, 2),
                FABRIC_FIELD_N(SecondList, 3))
};

// The result of a configurator operation. Unlike the business-logic
// results, its description is narrow text. No exchange of this system
// carries it.
using CommandError = Loom::Settings::CommandErrorRecord<Protocol::ErrorType, std::string>;

}  // namespace Settings
}  // namespace ConfiguratorIface

LOOM_WIRE_INSTANCES(extern, ConfiguratorIface::Settings::TaskSettings)
