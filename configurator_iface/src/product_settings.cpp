/*
 * Instantiates the settings-form code of ProductSettings and AVSSettings, for other units to link.
 */
#include "configurator_iface/src/product_settings.h"

LOOM_SETTINGS_INSTANCES(, ConfiguratorIface::Settings::ProductSettings)
LOOM_SETTINGS_INSTANCES(, ConfiguratorIface::Settings::AVSSettings)
