/*
 * Instantiates the settings code that the header declares extern for SnmpSettings.
 */
#include "configurator_iface/src/snmp_settings.h"

LOOM_SETTINGS_INSTANCES(, Vigil::Settings::SnmpSettings)
