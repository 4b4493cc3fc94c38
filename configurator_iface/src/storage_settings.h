// The settings of the task classes that keep or restore data: quarantine,
// event storage, statistics, QS and the rollback of the anti-virus bases.
// Forms: settings_common.h; every structure here has version 1.0. Sizes are
// unsigned 64-bit. QSSettings and RollbackSettings have no fields: the
// version entry alone on the wire, an empty level in a file.
#pragma once

#include <string>

#include "configurator_iface/src/settings_common.h"


namespace Vigil::Settings {

namespace EventStorage {

// What a rotation does with old events; Move puts them in RotateMoveFolder.
struct RotateMethod {
  enum Type : int { Erase = 1, Move = 2 };
  LOOM_ENUMERATION(RotateMethod, {Erase, "Erase"}, {Move, "Move"})
};

struct RotatePeriod {
  enum Type : int { Daily = 1, Weekly = 2, Monthly = 3, Never = 4 };
  LOOM_ENUMERATION(RotatePeriod, {Daily, "Daily"}, {Weekly, "Weekly"}, {Monthly, "Monthly"},
                   {Never, "Never"})
};

}  // namespace EventStorage

struct QuarantineSettings {
  std::wstring QuarantineFolder;
  unsigned long long QuarantineSizeLimit = 0;
  unsigned long long QuarantineSoftSizeLimit = 0;

  FABRIC_STRUCT(QuarantineSettings, (1, 0),
                FABRIC_FIELD(QuarantineFolder, 1), FABRIC_FIELD(QuarantineSizeLimit, 2),
                FABRIC_FIELD(QuarantineSoftSizeLimit, 3))
};

// The rotation method and period have no default of their own: a fresh
// structure is a target for reading, which requires both. Until set they
// hold Erase and Daily.
struct EventStorageSettings {
  std::wstring EventStorageFolder;
  std::wstring RotateMoveFolder;
  enum_value_wrap<EventStorage::RotateMethod> RotateMethod;
  enum_value_wrap<EventStorage::RotatePeriod> RotatePeriod;
  unsigned long long EventStorageMaxSize = 0;

  FABRIC_STRUCT(EventStorageSettings, (1, 0),
                FABRIC_FIELD(EventStorageFolder, 1), FABRIC_FIELD(RotateMoveFolder, 2),
                FABRIC_FIELD(RotateMethod, 3), FABRIC_FIELD(RotatePeriod, 4),
                FABRIC_FIELD(EventStorageMaxSize, 5))
};

struct StatisticsSettings {
  std::wstring StatisticsFolder;

  FABRIC_STRUCT(StatisticsSettings, (1, 0), FABRIC_FIELD(StatisticsFolder, 1))
};

struct QSSettings {
  FABRIC_STRUCT(QSSettings, (1, 0))
};

struct RollbackSettings {
  FABRIC_STRUCT(RollbackSettings, (1, 0))
};

}  // namespace Vigil::Settings

LOOM_SETTINGS_INSTANCES(extern, Vigil::Settings::QuarantineSettings)
LOOM_SETTINGS_INSTANCES(extern, Vigil::Settings::EventStorageSettings)
LOOM_SETTINGS_INSTANCES(extern, Vigil::Settings::StatisticsSettings)
LOOM_SETTINGS_INSTANCES(extern, Vigil::Settings::QSSettings)
LOOM_SETTINGS_INSTANCES(extern, Vigil::Settings::RollbackSettings)
