// Tests and benchmarks only: settings trees of a chosen size, every value
// away from its default so that a lost field shows.
#pragma once

#include <memory>
#include <string>

#include "configurator_iface/src/oas_settings.h"
#include "configurator_iface/src/ods_settings.h"

namespace Vigil::Settings::testing {

// On-demand settings with `areas` scan areas of `masks` masks each (paths of
// every file-system kind) and one exclusion per ten areas.
inline ODSSettings MakeOdsTree(int areas, int masks) {
  ODSSettings tree = Defaulter<ODSSettings>::Create();
  tree.ScanScope.clear();
  tree.ScanPriority = ODS::Priority::Low;
  for (int i = 0; i < areas; ++i) {
    ODSSettings::AreaPath path(L"/srv/area" + std::to_wstring(i));
    if (i % 4 == 1) path = {FSType::Mounted, FSName::nfs, L"/mnt/nfs" + std::to_wstring(i)};
    if (i % 4 == 2) path = {FSType::Shared, FSName::smb, L"share" + std::to_wstring(i)};
    if (i % 4 == 3) path = {FSType::AllShared, FSName::any};
    auto area = std::make_shared<ODSSettings::ScanArea>(path, AreaDescription(kAreaDescMax, L"area " + std::to_wstring(i)));
    area->UseScanArea = i % 2 == 0;
    for (int m = 0; m < masks; ++m) area->AreaMask.push_back(L"*." + std::to_wstring(m));
    ODSSettings::ScanSettings& scan = area->ScanSettings;
    scan.ScanArchived = true;
    scan.TimeLimit = i % 3600;
    scan.UseSizeLimit = true;
    scan.SizeLimit = 1000 + i;
    scan.InfectedFirstAction = ODS::Action::Cure;
    scan.SuspiciousSecondAction = ODS::Action::Quarantine;
    scan.AdvancedActions.push_back(std::make_shared<ODSSettings::ActionsOnVerdict>(
        Loom::Settings::VerdictType::Adware, ODS::Action::Remove));
    scan.ExcludeMasks = {L"*.bak"};
    scan.ExcludeThreats = {L"EICAR*"};
    scan.HeuristicLevel = HeuristicLevel::Deep;
    tree.ScanScope.push_back(std::move(area));
    if (i % 10 == 0)
      tree.ExcludedFromScanScope.push_back(std::make_shared<ODSSettings::ExcludedFromScanArea>(
          ODSSettings::AreaPath(L"/srv/area" + std::to_wstring(i) + L"/tmp")));
  }
  return tree;
}

}  // namespace Vigil::Settings::testing
