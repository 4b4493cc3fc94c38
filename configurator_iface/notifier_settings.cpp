/*
 * Instantiates the settings-form code of NotifierSettings, for other units to link.
 */
#include "configurator_iface/notifier_settings.h"

LOOM_SETTINGS_INSTANCES(, Vigil::Settings::NotifierSettings)
