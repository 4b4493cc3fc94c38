/*
 * Looks the variable up with getenv and copies its value into a string, so later environment
 * changes cannot touch the result.
 */
#include "Loom/supervisor/env.h"

#include <cstdlib>

#include "Loom/task/env_names.h"
#include "common_files/exception.h"

namespace Loom::Supervisor {

std::string GetBLControlAddress() {
  const char* value = std::getenv(BL_CONTROL_ADDRESS);
  if (value == nullptr) CF_THROW(CommonFiles::Exception, "BL control address was not set");
  return value;
}

}  // namespace Loom::Supervisor
