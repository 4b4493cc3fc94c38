/*
 * Instantiates the settings-form code of SnmpSettings, for other units to link.
 */
#include "configurator_iface/snmp_settings.h"

LOOM_SETTINGS_INSTANCES(, Vigil::Settings::SnmpSettings)
