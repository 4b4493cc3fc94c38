// Tests only (the qtgui_backend_testing library, which no shipped program
// links): the id calls the privilege guard makes.
#pragma once

#include "admin_tools/qtgui/src/privileges_guard.h"

namespace privileges_guard_testing {

// Puts `calls` in place of the system's id calls; null puts those back.
void SetIdCalls(const GetPrivilegesGuard::IdCalls* calls);

}  // namespace privileges_guard_testing
