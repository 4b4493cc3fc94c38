// The settings of the Snmp task class: how the product's SNMP sub-agent
// reaches the AgentX master agent, and which events send traps. Forms:
// settings_common.h; both structures have version 1.0.
//
// Tags of SnmpSettings start at 3 (1 and 2 are not used). TrapSuite declares,
// writes and reads its switches in an order that is not their tag order; in
// files that order shows, on the wire entries are kept by tag.
#pragma once

#include <string>

#include "configurator_iface/src/settings_common.h"


namespace Vigil::Settings {

// The TrapSuite field is declared with `struct` since it shares its type's
// name; code outside names the type as `struct SnmpSettings::TrapSuite`.
struct SnmpSettings {
  // One switch per kind of event that may send a trap; all on by default.
  struct TrapSuite {
    bool AVBasesAppliedEventEnable = true;
    bool AVBasesAreOutOfDateEventEnable = true;
    bool AVBasesAreTotallyOutOfDateEventEnable = true;
    bool AVBasesAttachedEventEnable = true;
    bool AVBasesIntegrityCheckFailedEventEnable = true;
    bool AVBasesRollbackCompletedEventEnable = true;
    bool AVBasesRollbackErrorEventEnable = true;
    bool ApplicationSettingsChangedEventEnable = true;
    bool ApplicationStartedEventEnable = true;
    bool ModuleNotDownloadedEventEnable = true;
    bool NothingToUpdateEventEnable = true;
    bool ObjectDeletedEventEnable = true;
    bool ObjectDisinfectedEventEnable = true;
    bool ObjectSavedToQuarantineEventEnable = true;
    bool ObjectSavedToBackupEventEnable = true;
    bool RetranslationErrorEventEnable = true;
    bool TaskStateChangedEventEnable = true;
    bool ThreatDetectedEventEnable = true;
    bool UpdateErrorEventEnable = true;

    FABRIC_STRUCT(TrapSuite, (1, 0),
                  FABRIC_FIELD(AVBasesAppliedEventEnable, 25),
                  FABRIC_FIELD(AVBasesAreOutOfDateEventEnable, 11),
                  FABRIC_FIELD(AVBasesAreTotallyOutOfDateEventEnable, 12),
                  FABRIC_FIELD(AVBasesAttachedEventEnable, 10),
                  FABRIC_FIELD(AVBasesIntegrityCheckFailedEventEnable, 19),
                  FABRIC_FIELD(AVBasesRollbackCompletedEventEnable, 23),
                  FABRIC_FIELD(AVBasesRollbackErrorEventEnable, 24),
                  FABRIC_FIELD(ApplicationSettingsChangedEventEnable, 3),
                  FABRIC_FIELD(ApplicationStartedEventEnable, 1),
                  FABRIC_FIELD(ModuleNotDownloadedEventEnable, 17),
                  FABRIC_FIELD(NothingToUpdateEventEnable, 15),
                  FABRIC_FIELD(ObjectDeletedEventEnable, 302),
                  FABRIC_FIELD(ObjectDisinfectedEventEnable, 303),
                  FABRIC_FIELD(ObjectSavedToQuarantineEventEnable, 352),
                  FABRIC_FIELD(ObjectSavedToBackupEventEnable, 353),
                  FABRIC_FIELD(RetranslationErrorEventEnable, 49),
                  FABRIC_FIELD(TaskStateChangedEventEnable, 200),
                  FABRIC_FIELD(ThreatDetectedEventEnable, 301),
                  FABRIC_FIELD(UpdateErrorEventEnable, 22))
  };

  ValuesRange<int> PingInterval{15, 1, 600};  // how often the master agent is checked
  // A transport address ("tcp:localhost:705" is TCP, local host, the AgentX
  // port); any text is held, the settings validation limits it.
  std::string MasterAgentXAddress = "tcp:localhost:705";
  bool TrapsEnable = false;
  struct TrapSuite TrapSuite;

  FABRIC_STRUCT(SnmpSettings, (1, 0),
                FABRIC_FIELD(PingInterval, 3), FABRIC_FIELD(MasterAgentXAddress, 4),
                FABRIC_FIELD(TrapsEnable, 5), FABRIC_FIELD(TrapSuite, 6))
};

}  // namespace Vigil::Settings

LOOM_SETTINGS_INSTANCES(extern, Vigil::Settings::SnmpSettings)
