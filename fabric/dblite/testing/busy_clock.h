// Tests only (library fabric_dblite_testing, which programs never link): the
// clock of the busy retries replaced.
#pragma once

#include "fabric/dblite/retry_clock.h"

namespace fabric {
namespace dblite {
namespace testing {

// Installs `clock` (null: the real one) and returns the one installed before.
// The clock must outlive its use; tests install one for their own duration.
detail::busy_clock* set_busy_clock(detail::busy_clock* clock);

}  // namespace testing
}  // namespace dblite
}  // namespace fabric
