// The event field map: the names a user may write in an event-log filter,
// the event table's column each stands for, its kind and the mapper of its
// values (enumeration names, dates).
#pragma once

#include <memory>

#include "admin_tools/console_plugin/opl/converter.h"

// Registers the fields of the stored event payloads (the map's first 22 rows).
void prepare_conversion(opl::converter& converter);

// A new converter holding the whole map: the payload fields, then the
// record header's (EventType, EventId, TaskId, Date/EventDate,
// RuntimeTaskId, TaskType, TaskName). Built anew for every translation: the
// date mapper takes the time of building as its default.
std::shared_ptr<opl::converter> make_event_converter();
