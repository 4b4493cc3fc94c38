/*
 * Expands LOOM_WIRE_INSTANCES, with an empty first argument, for two answer types.
 */
#include "bl_iface/src/bl_types.h"

LOOM_WIRE_INSTANCES(, BLIface::Settings::CommandError)
LOOM_WIRE_INSTANCES(, BLIface::Settings::Proto_TaskProgressDescription)
