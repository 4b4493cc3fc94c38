/*
 * Instantiates the wire code of TaskSettings here, for other units to link.
 */
#include "configurator_iface/configurator_types.h"

LOOM_WIRE_INSTANCES(, ConfiguratorIface::Settings::TaskSettings)
