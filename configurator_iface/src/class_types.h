// The task class numbers of the business-logic service, the one list of
// them: the business-logic interface's task-class table (bl_iface/task_class.h)
// names these same numbers.
#pragma once

#include "Loom/settings/enum_value.h"

namespace ConfiguratorIface {
namespace Settings {

struct ClassTypes {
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
  LOOM_ENUMERATION_VALUES(ClassTypes, Unknown, EventManager, Update, ODS, OAS, Quarantine,
                          EventStorage, Notifier, AVS, Statistics, QS, Snmp, Rollback)
};

}  // namespace Settings
}  // namespace ConfiguratorIface
