// Why the service's start failed, told to the process that launched it. The
// launching process waits for the start report alone (a number on the
// launcher start pipe); a process of the detached tree that fails before it
// (the small watchdog, the main supervisor) first tells its one-line reason
// here, so that the launcher prints it with the failure instead of leaving
// it in a trace file. One datagram socket pair, made by the launcher before
// the detach and inherited by every process of the tree (close-on-exec:
// task processes do not get it); filled before any thread exists.
#pragma once

#include <string>

namespace Loom {
namespace Supervisor {

// In the launching process, before the detach. False when the pair cannot
// be made: the start goes on, its failures without their reasons.
bool OpenStartFailureNote();

// In the detached process, right after the detach: it only tells.
void KeepStartFailureTeller();

// Any process of the tree, any time: `reason` as one datagram. Never
// blocks and never raises SIGPIPE; dropped when nobody listens (a later
// restart) or there is no room.
void TellStartFailure(const std::string& reason);

// In the launching process: the first reason told so far, empty when none.
// Never blocks.
std::string TakeStartFailure();

}  // namespace Supervisor
}  // namespace Loom
