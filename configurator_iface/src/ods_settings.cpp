/*
 * Builds the starting settings of an on-demand scan by filling one area and handing it to the
 * scope list; fields not set here keep their declared defaults.
 */
#include "configurator_iface/src/ods_settings.h"

#include <memory>

namespace Vigil {

Settings::ODSSettings Defaulter<Settings::ODSSettings>::Create() {
  using Settings::ODSSettings;
  ODSSettings settings;
  auto area = std::make_shared<ODSSettings::ScanArea>();
  area->AreaPath.Path = L"/";
  area->AreaMask.push_back(L"*");
  area->AreaDesc = L"All objects";
  // Refers into the area itself, so what is set below reaches the stored settings.
  ODSSettings::ScanSettings& scan = area->ScanSettings;
  scan.UseTimeLimit = false;
  scan.ScanPacked = true;
  scan.ScanArchived = true;
  scan.ScanSfxArchived = true;
  scan.UseAdvancedActions = true;
  scan.AdvancedActions.push_back(std::make_shared<ODSSettings::ActionsOnVerdict>(
      Loom::Settings::VerdictType::Riskware, Settings::ODS::Action::Skip,
      Settings::ODS::Action::Skip));
  settings.ScanScope.push_back(std::move(area));
  return settings;
}

}  // namespace Vigil
