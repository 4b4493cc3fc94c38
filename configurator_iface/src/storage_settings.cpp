/*
 * Instantiates the settings code that the header declares extern, once for each of the five
 * storage structures.
 */
#include "configurator_iface/src/storage_settings.h"

LOOM_SETTINGS_INSTANCES(, Vigil::Settings::QuarantineSettings)
LOOM_SETTINGS_INSTANCES(, Vigil::Settings::EventStorageSettings)
LOOM_SETTINGS_INSTANCES(, Vigil::Settings::StatisticsSettings)
LOOM_SETTINGS_INSTANCES(, Vigil::Settings::QSSettings)
LOOM_SETTINGS_INSTANCES(, Vigil::Settings::RollbackSettings)
