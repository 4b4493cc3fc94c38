// The networking library's lock: a plain mutex (CommonFiles::Mutex) and its
// scoped guard. Nothing in the library calls a handler, a callback or a
// timer event with one of its locks held, so a handler running on the poll
// loop's thread may call back into the object that called it. The one
// exception is a loop's run lock, held by the thread that runs the loop for
// as long as it runs so that a second Start waits for the first to end: a
// handler must not start the loop it runs on (the process aborts when a
// thread takes a lock it holds).
#pragma once

#include "common_files/mutex.h"

namespace Net {

using Lock = CommonFiles::Mutex;
// Locks on construction; unlock() and lock() release and take the lock again,
// and the destructor unlocks only while it still holds it.
using Locker = CommonFiles::MutexLock;

}  // namespace Net
