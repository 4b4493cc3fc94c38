// What a product's business-logic process reads from the environment the
// supervisor gives it, beyond the task contract of Loom/task/task.h (names in
// Loom/task/env_names.h).
#pragma once

#include <string>

namespace Loom::Supervisor {

// The value of BL_CONTROL_ADDRESS: the local socket on which the process
// accepts the supervisor's control connection; an empty value is returned
// as it is. Read anew on each call. When the variable is not set, throws
// CommonFiles::Exception "BL control address was not set". Calls getenv: must
// not race with setenv on another thread.
std::string GetBLControlAddress();

}  // namespace Loom::Supervisor
