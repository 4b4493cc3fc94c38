// What a product's business-logic process reads from the environment the
// supervisor gives it (see env_names.h).
#pragma once

#include <string>

namespace Loom::Supervisor {

// The value of BL_CONTROL_ADDRESS, read anew on each call. When it is not set,
// throws CommonFiles::Exception "BL control address was not set". Calls
// getenv: must not race with setenv on another thread.
std::string GetBLControlAddress();

}  // namespace Loom::Supervisor
