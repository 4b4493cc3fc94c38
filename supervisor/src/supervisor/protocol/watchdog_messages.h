// The watchdog messages: what the big watchdog and the main supervisor say to
// each other. Each direction is one link, a connected local socket pair, with
// the sender's asynchronous client on one end and the receiver's server on
// the other. Every message is an IPC request of the request protocol (header:
// type 2 or 3, id, unique id; see Loom/protocol/messages.h) whose body is a
// structure of sv_types.h in the wire form.
//
//   WatchdogIn, main supervisor -> big watchdog
//     IPC event 1    StartTaskProcess   WatchdogStartTaskData      status only
//     IPC event 2    StopTaskProcess    TaskProcessIdData          status only
//     IPC event 3    InitResult         CommandError               status only
//     IPC event 4    Ping               empty container, not read  status only
//   WatchdogOut, big watchdog -> main supervisor
//     IPC event 1    TaskFinished       ResultData                 status only
//     IPC event 2    TaskStarted        ResultData                 status only
//     IPC command 1  StopSupervisor     empty container, not read  CommandError
//
// An event is answered with status 0 once the receiver's handler has returned,
// 5 when its body cannot be read or its handler fails, 7 for an unknown id.
// Plain commands and events (types 0 and 1), and IPC commands other than
// StopSupervisor, are refused with status 7.
#pragma once

#include "Loom/protocol/messages.h"

namespace Loom {
namespace Supervisor {

// The words of a failed TaskStarted: the program's start report failed or
// did not come within StartProcessTimeout, or the program ended during its
// start.
inline constexpr const wchar_t* kTaskStartFailed = L"Task start failed";
inline constexpr const wchar_t* kTaskStartingFailed = L"Task starting failed";

namespace WatchdogInEvents {
enum Id : protocol::id_t {
  StartTaskProcess = 1,
  StopTaskProcess = 2,
  InitResult = 3,
  Ping = 4,
};
}  // namespace WatchdogInEvents

namespace WatchdogOutEvents {
enum Id : protocol::id_t {
  TaskFinished = 1,
  TaskStarted = 2,
};
}  // namespace WatchdogOutEvents

namespace WatchdogOutCommands {
enum Id : protocol::id_t {
  StopSupervisor = 1,
};
}  // namespace WatchdogOutCommands

// The object of each link on either end: over the asynchronous client it is
// the sender, over the asynchronous server the receiver's server.
template <class Side>
class WatchdogIn;
template <class Side>
class WatchdogOut;

}  // namespace Supervisor
}  // namespace Loom
