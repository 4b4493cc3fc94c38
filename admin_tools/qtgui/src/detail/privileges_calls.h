// The id calls of the privilege guard: the system's, unless a test put
// others in place through qtgui_backend_testing (src/testing/), which no
// shipped program links.
#pragma once

#include <atomic>

#include "admin_tools/qtgui/src/privileges_guard.h"

namespace privileges_detail {

extern const GetPrivilegesGuard::IdCalls kSystemIdCalls;
extern std::atomic<const GetPrivilegesGuard::IdCalls*> g_id_calls;

}  // namespace privileges_detail
