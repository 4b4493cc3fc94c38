/*
 * Writes the process-wide short bound that shortBound() reads, for a scope or for good. Nested
 * scopes must end in reverse order to restore each earlier value.
 */
#include "admin_tools/qtgui/src/testing/short_bound.h"

#include "admin_tools/qtgui/src/detail/short_bound_state.h"

namespace VigilManager {
namespace testing {

ScopedShortBound::ScopedShortBound(std::chrono::milliseconds bound)
    : previous_(detail::g_short_bound_ms.exchange(bound.count())) {}

ScopedShortBound::~ScopedShortBound() { detail::g_short_bound_ms = previous_; }

void SetShortBound(std::chrono::milliseconds bound) { detail::g_short_bound_ms = bound.count(); }

}  // namespace testing
}  // namespace VigilManager
