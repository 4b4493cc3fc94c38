// The supervisor's control commands: command requests (request type 0) of the
// request protocol on protocol id 0. The first and second ids of a request
// name the caller's task and runtime task; the control tools send 0 and 0.
//
//   id          command              request body          reply body
//   1           StartTaskProcess     StartTaskProcessData  ResultData
//   2           StopTaskProcess      TaskProcessIdData     CommandError
//   3           GetTaskProcessList   ProductIdData         TaskListResultData
//   4           RegisterProduct      ProductData           CommandError
//   5           UnregisterProduct    ProductIdData         CommandError
//   6           GetBLAddress         ProductIdData         BLAddress
//   7           StartProduct         ProductIdData         CommandError
//   8           StopProduct          ProductIdData         CommandError
//   9           GetProductSettings   ProductIdData         ProductResultData
//   10          SetProductSettings   ProductData           CommandError
//   11          GetProductList       (none, not read)      ProductListResultData
//   12          GetProductState      ProductIdData         TaskProcessStateData
//   0xFFFFFFFF  Stop                 (none, not read)      empty container
//
// Stop is the 32-bit all-ones value carried in the 64-bit id; the 64-bit
// all-ones value, 0 and 13 and above are unknown commands.
#pragma once

#include "Loom/protocol/messages.h"

namespace Loom {
namespace Supervisor {

namespace Commands {

inline constexpr protocol::id_t kProtocolId = 0;

enum Id : protocol::id_t {
  StartTaskProcess = 1,
  StopTaskProcess = 2,
  GetTaskProcessList = 3,
  RegisterProduct = 4,
  UnregisterProduct = 5,
  GetBLAddress = 6,
  StartProduct = 7,
  StopProduct = 8,
  GetProductSettings = 9,
  SetProductSettings = 10,
  GetProductList = 11,
  GetProductState = 12,
  Stop = 0xFFFFFFFFull,
};

}  // namespace Commands

// The control commands' object on either side of a connection: over the
// synchronous client it is the callers' client, over the asynchronous server
// the supervisor's command server.
template <class Side>
class Supervisor;

}  // namespace Supervisor
}  // namespace Loom
