/*
 * Defines the NotifierSettings form instantiations that the header declares `extern`.
 */
#include "configurator_iface/src/notifier_settings.h"

LOOM_SETTINGS_INSTANCES(, Vigil::Settings::NotifierSettings)
