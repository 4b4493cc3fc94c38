// The product-wide settings, and the settings of the AVS task class. Forms:
// settings_common.h; both structures have version 1.0.
//
// AVSSettings has no fields: on the wire it is its version entry alone, in a
// file an empty level on which every name is unknown.
#pragma once

#include <string>

#include "configurator_iface/src/settings_common.h"

#include "Loom/settings/framework_enums.h"

namespace ConfiguratorIface::Settings {

struct ProductSettings {
  long long ProductInstallationDate = 0;  // no unit attached: carried as given
  long long ProductUpgradeDate = 0;
  std::wstring StartWithUser = L"root";  // the product's processes run as this user
  std::wstring StartWithGroup = L"default";
  std::wstring UpdateFolder;
  std::wstring AVBasesFolderName = L"avbases";  // inside UpdateFolder
  std::wstring AVBasesBackupFolderName = L"avbases-backup";
  std::wstring SambaConfigPath = L"/etc/samba/smb.conf";
  std::wstring NfsExportPath = L"/etc/exports";
  std::wstring TempFolder = L"/tmp";
  bool TraceEnable = true;
  std::wstring TraceFolder;
  Loom::Settings::enum_value_wrap<Loom::Settings::TraceLevel> TraceLevel{
      Loom::Settings::TraceLevel::Error};
  Loom::Settings::enum_value_wrap<Loom::Settings::TraceDestination> TraceDestination{
      Loom::Settings::TraceDestination::Product};
  Loom::Settings::ValuesRange<unsigned int> MaxFilenameLength{16384, 4096, 33554432};
  bool BlockFilesGreaterMaxFilename = true;  // longer names than MaxFilenameLength

  FABRIC_STRUCT(ProductSettings, (1, 0),
                FABRIC_FIELD(ProductInstallationDate, 1), FABRIC_FIELD(ProductUpgradeDate, 2),
                FABRIC_FIELD(StartWithUser, 3), FABRIC_FIELD(StartWithGroup, 4),
                FABRIC_FIELD(UpdateFolder, 5), FABRIC_FIELD(AVBasesFolderName, 6),
                FABRIC_FIELD(AVBasesBackupFolderName, 7), FABRIC_FIELD(SambaConfigPath, 8),
                FABRIC_FIELD(NfsExportPath, 9), FABRIC_FIELD(TempFolder, 10),
                FABRIC_FIELD(TraceEnable, 11), FABRIC_FIELD(TraceFolder, 12),
                FABRIC_FIELD(TraceLevel, 13), FABRIC_FIELD(TraceDestination, 14),
                FABRIC_FIELD(MaxFilenameLength, 15),
                FABRIC_FIELD(BlockFilesGreaterMaxFilename, 16))
};

struct AVSSettings {
  FABRIC_STRUCT(AVSSettings, (1, 0))
};

}  // namespace ConfiguratorIface::Settings

LOOM_SETTINGS_INSTANCES(extern, ConfiguratorIface::Settings::ProductSettings)
LOOM_SETTINGS_INSTANCES(extern, ConfiguratorIface::Settings::AVSSettings)
