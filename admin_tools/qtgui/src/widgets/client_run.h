// The interactive client's run: the back end wired into the windows (the
// schedule reads, the task list, the event thread) and the application's
// exec. The event thread is owned here and stopped and joined as soon as the
// event loop ends, whether by the menu, a session's end or a termination
// signal: before the main window, the application object and the process's
// statics (the facade, the preferences) that it uses go.
#pragma once

#include "admin_tools/qtgui/src/widgets/dashboard.h"

// Runs QtguiApplication::exec() with `options` for the main window; the
// members the caller left unset get the service API's task list and the
// client's own event thread. A QtguiApplication must exist. Returns what
// exec returns.
int runClient(DashBoard::Options options = {});
