/*
 * Instantiates once the wire code that its header declares extern.
 */
#include "statistics_iface/src/settings/statistics_types.h"

LOOM_WIRE_INSTANCES(, Vigil::Statistics::RuntimeTaskId)
LOOM_WIRE_INSTANCES(, Vigil::Statistics::AVTasksStatisticsByTaskId)
