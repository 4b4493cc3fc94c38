/*
 * Expands the wire instances macro for two of the statistics types.
 */
#include "statistics_iface/statistics_types.h"

LOOM_WIRE_INSTANCES(, Vigil::Statistics::RuntimeTaskId)
LOOM_WIRE_INSTANCES(, Vigil::Statistics::AVTasksStatisticsByTaskId)
