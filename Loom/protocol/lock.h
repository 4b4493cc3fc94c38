// The lock of the protocol's client and server objects: a plain mutex and
// its scoped guard. Nothing runs a handler or a callback with it held.
#pragma once

#include "common_files/mutex.h"

namespace Loom {
namespace protocol {

using Lock = CommonFiles::Mutex;
using Locker = CommonFiles::MutexLock;

}  // namespace protocol
}  // namespace Loom
