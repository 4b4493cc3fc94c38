#include "supervisor/src/supervisor/signals/supervisor_signals.h"

namespace Loom {
namespace Supervisor {

const SignalManagerP& GetSignalManager() {
  static const SignalManagerP manager = std::make_shared<SignalManager>();
  return manager;
}

namespace {
// Made before main runs, so that no thread races for the first call.
const SignalManagerP& made_at_start = GetSignalManager();
}  // namespace

}  // namespace Supervisor
}  // namespace Loom
