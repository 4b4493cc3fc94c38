// The event manager interface's one trace category, "em": subscriptions,
// their client and the receiving end of deliveries trace into it.
#pragma once

#include "spoor/trace.h"

namespace EventManagerIface::detail {

struct em_logger {
  static const char* name() { return "em"; }
};
using EmTrace = spoor::Category<em_logger>;

}  // namespace EventManagerIface::detail
