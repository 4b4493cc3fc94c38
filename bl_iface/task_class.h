// Task classes of the business-logic service: the number of a task's class on
// the wire, and the names by which users and filters call them.
#pragma once

#include "Loom/settings/enum_value.h"
#include "configurator_iface/src/class_types.h"

namespace BLIface::Task {

// Default value 0 "Unknown". GetTypeName of an unlisted number throws
// CommonFiles::Util::ItemToStringEnumError naming "TaskClass"; GetTypeValue
// ignores case and throws CommonFiles::Util::StringToItemEnumError otherwise.
struct TaskClass {
  // The numbers are the configurator's list; this table gives them names.
  using Type = ConfiguratorIface::Settings::ClassTypes::Type;
  using Numbers = ConfiguratorIface::Settings::ClassTypes;
  static constexpr Type Unknown = Numbers::Unknown, EventManager = Numbers::EventManager,
                        Update = Numbers::Update, ODS = Numbers::ODS, OAS = Numbers::OAS,
                        Quarantine = Numbers::Quarantine, EventStorage = Numbers::EventStorage,
                        Notifier = Numbers::Notifier, AVS = Numbers::AVS,
                        Statistics = Numbers::Statistics, QS = Numbers::QS, Snmp = Numbers::Snmp,
                        Rollback = Numbers::Rollback;
  LOOM_ENUMERATION(TaskClass, {Unknown, "Unknown"}, {EventManager, "EventManager"},
                   {Update, "Update"}, {ODS, "ODS"}, {OAS, "OAS"}, {Quarantine, "Quarantine"},
                   {EventStorage, "EventStorage"}, {Notifier, "Notifier"}, {AVS, "AVS"},
                   {Statistics, "Statistics"}, {QS, "QS"}, {Snmp, "Snmp"},
                   {Rollback, "Rollback"})

  operator Type() const { return GetValue(); }
};

}  // namespace BLIface::Task
