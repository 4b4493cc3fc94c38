// Task classes of the business-logic service: the number of a task's class on
// the wire, and the names by which users and filters call them.
#pragma once

#include "Loom/settings/enum_value.h"

namespace BLIface::Task {

// Default value 0 "Unknown". GetTypeName of an unlisted number throws
// CommonFiles::Util::ItemToStringEnumError naming "TaskClass"; GetTypeValue
// ignores case and throws CommonFiles::Util::StringToItemEnumError otherwise.
struct TaskClass {
  enum Type : int {
    Unknown = 0,
    EventManager = 10,
    Update = 11,
    ODS = 256,
    OAS = 257,
    Quarantine = 258,
    EventStorage = 259,
    Notifier = 260,
    AVS = 261,
    Statistics = 262,
    QS = 263,
    Snmp = 264,
    Rollback = 265,
  };
  LOOM_ENUMERATION(TaskClass, {Unknown, "Unknown"}, {EventManager, "EventManager"},
                   {Update, "Update"}, {ODS, "ODS"}, {OAS, "OAS"}, {Quarantine, "Quarantine"},
                   {EventStorage, "EventStorage"}, {Notifier, "Notifier"}, {AVS, "AVS"},
                   {Statistics, "Statistics"}, {QS, "QS"}, {Snmp, "Snmp"},
                   {Rollback, "Rollback"})

  operator Type() const { return GetValue(); }
};

}  // namespace BLIface::Task
