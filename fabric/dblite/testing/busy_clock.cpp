#include "fabric/dblite/testing/busy_clock.h"

namespace fabric {
namespace dblite {
namespace testing {

detail::busy_clock* set_busy_clock(detail::busy_clock* clock) {
  return detail::g_busy_clock.exchange(clock);
}

}  // namespace testing
}  // namespace dblite
}  // namespace fabric
