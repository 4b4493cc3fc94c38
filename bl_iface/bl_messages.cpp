/*
 * Expands LOOM_WIRE_INSTANCES with an empty prefix for the description structures and the
 * messages, where the header expands it with `extern` for the messages. A new message outside the
 * class table needs a line in both places; per-class messages follow from BLIFACE_TASK_CLASSES.
 */
#include "bl_iface/bl_messages.h"

LOOM_WIRE_INSTANCES(, BLIface::Settings::TaskDescription)
LOOM_WIRE_INSTANCES(, BLIface::Settings::RuntimeTaskDescription)
LOOM_WIRE_INSTANCES(, BLIface::Settings::HistoryTaskDescription)

#define BLIFACE_MESSAGE_INSTANCES_HERE_(Name, Number, S) BLIFACE_MESSAGE_INSTANCES_(, Name, Number, S)
BLIFACE_TASK_CLASSES(BLIFACE_MESSAGE_INSTANCES_HERE_)
#undef BLIFACE_MESSAGE_INSTANCES_HERE_

LOOM_WIRE_INSTANCES(, BLIface::Settings::Proto_Get_Product_Settings)
LOOM_WIRE_INSTANCES(, BLIface::Settings::Proto_Set_Product_Settings)
LOOM_WIRE_INSTANCES(, BLIface::Settings::Proto_TaskName)
LOOM_WIRE_INSTANCES(, BLIface::Settings::Proto_TaskDescription)
LOOM_WIRE_INSTANCES(, BLIface::Settings::Proto_TaskDescriptions)
LOOM_WIRE_INSTANCES(, BLIface::Settings::Proto_StartTaskDescription)
LOOM_WIRE_INSTANCES(, BLIface::Settings::Proto_RuntimeTaskDescription)
LOOM_WIRE_INSTANCES(, BLIface::Settings::Proto_RuntimeTaskDescriptions)
LOOM_WIRE_INSTANCES(, BLIface::Settings::Proto_HistoryTaskDescription)
