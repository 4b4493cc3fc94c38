// The settings of the on-access scanning task: the areas scanned when files
// are accessed, the areas excluded, the kind of protection and the number of
// scanners. Written on the wire (business-logic settings commands) and in
// settings files (ordered file strategy); scan_settings.h and scan_area.h
// give the nested structures' tags.
//
// OASSettings, version 1.0 (every entry required on read):
//   1 ScanScope              list of ScanArea
//   2 ExcludedFromScanScope  list of ExcludedFromScanArea
//   3 ProtectionType         Full / KernelOnly / SambaOnly (i32 on the wire)
//   4 TotalScanners          u32, 4 to 256, default 4
//
// Lists own their elements: copies build new ones.
#pragma once

#include <string>
#include <vector>

#include "Loom/settings/values_range.h"
#include "configurator_iface/src/scan_area.h"
#include "configurator_iface/src/scan_settings.h"
#include "settings/pondix/area_path.h"

namespace Vigil::Settings {

namespace OAS {
struct ProtectionType {
  enum Type : int { Full = 1, KernelOnly = 2, SambaOnly = 3 };
  LOOM_ENUMERATION(ProtectionType,
                   {Full, "Full"}, {KernelOnly, "KernelOnly"}, {SambaOnly, "SambaOnly"})
};
}  // namespace OAS

inline constexpr unsigned int kTotalScannersMin = 4;
inline constexpr unsigned int kTotalScannersMax = 256;

struct OASSettings {
  using AreaPath = BasicAreaPath<OasFamily>;
  using ActionsOnVerdict = BasicActionsOnVerdict<OAS::Action>;
  using Action = BasicAction<OAS::Action>;

  struct ScanSettings : ScanSettingsFields<OAS::Action> {
    using ActionType = OAS::Action;

    Loom::Settings::enum_value_wrap<OAS::AccessType> ScanByAccessType{OAS::AccessType::SmartCheck};

    VIGIL_SCAN_SETTINGS_DECL(0, FABRIC_FIELD(ScanByAccessType, 11), )
  };

  // The accessing users and groups an element concerns.
  struct User {
    std::vector<std::string> UserName;
    std::vector<std::string> UserGroup;

    FABRIC_STRUCT(User, (1, 0), FABRIC_FIELD(UserName, 1), FABRIC_FIELD(UserGroup, 2))
  };

  // Every constructor but the copy leaves UseAccessUser off, also when it is
  // given a user.
  struct ScanArea : AreaFields<OASSettings::AreaPath> {
    bool UseAccessUser = false;
    OASSettings::User AccessUser;
    OASSettings::ScanSettings ScanSettings;

    ScanArea() = default;
    using AreaFields<OASSettings::AreaPath>::AreaFields;
    ScanArea(const OASSettings::AreaPath& path, const std::vector<std::wstring>& masks,
             const OASSettings::User& user, const AreaDescription& description)
        : AreaFields(path, masks, description), AccessUser(user) {}

    FABRIC_STRUCT(ScanArea, (1, 0),
                  FABRIC_FIELD(UseScanArea, 1), FABRIC_FIELD(AreaPath, 2),
                  FABRIC_FIELD(AreaMask, 3), FABRIC_FIELD(UseAccessUser, 4),
                  FABRIC_FIELD(AccessUser, 5), FABRIC_FIELD(AreaDesc, 6).Default(EmptyAreaDesc{}),
                  FABRIC_FIELD(ScanSettings, 7))
  };

  struct ExcludedFromScanArea : AreaFields<OASSettings::AreaPath> {
    bool UseAccessUser = false;
    OASSettings::User AccessUser;

    ExcludedFromScanArea() = default;
    using AreaFields<OASSettings::AreaPath>::AreaFields;
    ExcludedFromScanArea(const OASSettings::AreaPath& path, const OASSettings::User& user,
                         const AreaDescription& description)
        : AreaFields(path, description), AccessUser(user) {}

    FABRIC_STRUCT(ExcludedFromScanArea, (1, 0),
                  FABRIC_FIELD(UseScanArea, 1), FABRIC_FIELD(AreaPath, 2),
                  FABRIC_FIELD(AreaMask, 3), FABRIC_FIELD(UseAccessUser, 4),
                  FABRIC_FIELD(AccessUser, 5), FABRIC_FIELD(AreaDesc, 6).Default(EmptyAreaDesc{}))
  };

  StructList<ScanArea> ScanScope;
  StructList<ExcludedFromScanArea> ExcludedFromScanScope;
  Loom::Settings::enum_value_wrap<OAS::ProtectionType> ProtectionType{OAS::ProtectionType::Full};
  Loom::Settings::ValuesRange<unsigned int> TotalScanners{kTotalScannersMin, kTotalScannersMin,
                                                          kTotalScannersMax};

  FABRIC_STRUCT(OASSettings, (1, 0),
                FABRIC_FIELD(ScanScope, 1), FABRIC_FIELD(ExcludedFromScanScope, 2),
                FABRIC_FIELD(ProtectionType, 3), FABRIC_FIELD(TotalScanners, 4))
};

}  // namespace Vigil::Settings
