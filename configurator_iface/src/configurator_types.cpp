/*
 * Defines the TaskSettings wire instantiations that the header declares `extern`.
 */
#include "configurator_iface/src/configurator_types.h"

LOOM_WIRE_INSTANCES(, ConfiguratorIface::Settings::TaskSettings)
