// The settings of one on-demand scanning task: the areas to scan, the areas
// excluded and the priority of the scan. Written on the wire (business-logic
// settings commands) and in settings files (ordered file strategy);
// scan_settings.h and scan_area.h give the nested structures' tags.
//
// ODSSettings, version 1.0:
//   1 ScanScope              list of ScanArea              required
//   2 ExcludedFromScanScope  list of ExcludedFromScanArea  required
//   3 ScanPriority           System / Low / Medium / High  System when absent
//
// Lists own their elements: copies build new ones.
#pragma once

#include <string>
#include <vector>

#include "configurator_iface/src/scan_area.h"
#include "configurator_iface/src/scan_settings.h"
#include "settings/pondix/area_path.h"

namespace Vigil::Settings {

namespace ODS {
struct Priority {
  enum Type : int { System = 1, Low = 2, Medium = 3, High = 4 };
  LOOM_ENUMERATION(Priority, {System, "System"}, {Low, "Low"}, {Medium, "Medium"}, {High, "High"})
};
}  // namespace ODS

struct ODSSettings {
  using AreaPath = BasicAreaPath<OdsFamily>;
  using ActionsOnVerdict = BasicActionsOnVerdict<ODS::Action>;
  using Action = BasicAction<ODS::Action>;

  struct ScanSettings : ScanSettingsFields<ODS::Action> {
    using ActionType = ODS::Action;

    VIGIL_SCAN_SETTINGS_DECL(1)
  };

  struct ScanArea : AreaFields<ODSSettings::AreaPath> {
    ODSSettings::ScanSettings ScanSettings;

    ScanArea() = default;
    using AreaFields<ODSSettings::AreaPath>::AreaFields;

    FABRIC_STRUCT(ScanArea, (1, 0),
                  FABRIC_FIELD(UseScanArea, 1), FABRIC_FIELD(AreaPath, 2),
                  FABRIC_FIELD(AreaMask, 3), FABRIC_FIELD(AreaDesc, 4).Default(EmptyAreaDesc{}),
                  FABRIC_FIELD(ScanSettings, 5))
  };

  struct ExcludedFromScanArea : AreaFields<ODSSettings::AreaPath> {
    ExcludedFromScanArea() = default;
    using AreaFields<ODSSettings::AreaPath>::AreaFields;

    FABRIC_STRUCT(ExcludedFromScanArea, (1, 0),
                  FABRIC_FIELD(UseScanArea, 1), FABRIC_FIELD(AreaPath, 2),
                  FABRIC_FIELD(AreaMask, 3), FABRIC_FIELD(AreaDesc, 4).Default(EmptyAreaDesc{}))
  };

  StructList<ScanArea> ScanScope;
  StructList<ExcludedFromScanArea> ExcludedFromScanScope;
  Loom::Settings::enum_value_wrap<ODS::Priority> ScanPriority{ODS::Priority::System};

  FABRIC_STRUCT(ODSSettings, (1, 0),
                FABRIC_FIELD(ScanScope, 1), FABRIC_FIELD(ExcludedFromScanScope, 2),
                FABRIC_FIELD(ScanPriority, 3).Default(ODS::Priority::System))
};

}  // namespace Vigil::Settings

namespace Vigil {

// The factory settings of a settings type.
template <class T>
struct Defaulter;

template <>
struct Defaulter<Settings::ODSSettings> {
  // A new on-demand task's settings: one area over "/" with the mask "*",
  // described "All objects", scanning archives, self-extracting archives and
  // packed objects with no time limit and skipping riskware; no exclusions,
  // priority System. Each call builds new areas.
  static Settings::ODSSettings Create();
};

}  // namespace Vigil
