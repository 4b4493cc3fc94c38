/*
 * Turns the exception now being handled into text by rethrowing it and sorting it by type.
 */
#include "supervisor/src/supervisor/protocol/refusals.h"

namespace Loom {
namespace Supervisor {
namespace detail {

std::string CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return kUnknownException;
  }
}

}  // namespace detail
}  // namespace Supervisor
}  // namespace Loom
