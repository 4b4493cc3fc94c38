// The product's tasks as the installed product lays them out, which the
// desktop client knows by number: 6 the bases update, 8 on-access
// protection, 9 the full scan, 10 the quarantine scan, 15 the custom scan
// (the last two on-demand scans). The service tasks and the plain on-demand
// scan keep the numbers and classes they have in the preset layout where
// those do not clash (1 the event manager, 3 an on-demand scan, 7 the
// notifier), so the control tool's tours work on either layout.
#pragma once

#include "standins/settings_file.h"

namespace Standins {

// Every task of the layout with its class's default settings (the
// quarantine with the installed product's size limits) and the Manual start
// rule; names are unique.
SettingsFile DesktopTasks();

}  // namespace Standins
