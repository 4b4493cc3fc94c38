// Every payload type named by the event table, so that generated code can
// expand the table's payload column.
#pragma once

#include "Loom/events/framework_events.h"
#include "event_manager_iface/event_storage_events.h"
#include "event_manager_iface/event_table.h"
#include "event_manager_iface/object_events.h"
#include "event_manager_iface/qs_events.h"
#include "event_manager_iface/quarantine_events.h"
