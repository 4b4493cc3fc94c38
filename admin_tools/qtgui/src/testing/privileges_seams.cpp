/*
 * Swaps the table of id calls through a shared atomic pointer; null selects the system table,
 * never a null pointer.
 */
#include "admin_tools/qtgui/src/testing/privileges_seams.h"

#include "admin_tools/qtgui/src/detail/privileges_calls.h"

void privileges_guard_testing::SetIdCalls(const GetPrivilegesGuard::IdCalls* calls) {
  privileges_detail::g_id_calls.store(calls != nullptr ? calls
                                                      : &privileges_detail::kSystemIdCalls);
}
