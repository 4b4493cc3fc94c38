// The stand-in product's business-logic process as the supervisor starts it:
// the BL control socket (named by BL_CONTROL_ADDRESS), on which the
// supervisor, as client, tells the BL that its task processes ended
// (events 1 ProcessFinished and 2 ProcessFailed, acknowledged with status 0)
// and that the product stops (command 4294967295, answered with status 0 and
// an empty body, after which the BL ends).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "standins/local_serving_loop.h"
#include "standins/standin_server.h"

namespace Standins {

class BLControlServer {
 public:
  // Listens on `path` and serves on a thread of its own; `on_stop` runs on
  // that thread once the Stop command has been answered. Throws
  // std::runtime_error when the socket cannot listen.
  BLControlServer(const std::string& path, std::function<void()> on_stop);
  BLControlServer(const BLControlServer&) = delete;
  BLControlServer& operator=(const BLControlServer&) = delete;

 private:
  class Connection;

  std::function<void()> on_stop_;
  LocalServingLoop loop_;  // last: it ends before on_stop_ goes
};

// The BL mode of halvgard-standin-product: serves the business-logic
// interface on BL_ADDRESS (given, mode 0660, to the user and group of the
// [credentials] of the application information file `app_info`) and the
// control socket on BL_CONTROL_ADDRESS (root's),
// reports its start ('I') on the descriptor named by SV_COMM_FD, and
// returns 0 when the supervisor stops it or SIGTERM/SIGINT comes (blocked
// by the caller), 1 when it cannot serve. The folders of both sockets (the
// supervisor's run folder) are opened once, without following a link, and
// the sockets are removed, bound and reached, and the data folder made,
// through them. An SV_COMM_FD that is not the
// decimal number of an open descriptor is refused with a message (status
// 1) before anything is touched.
// The services of the business-logic socket, made once its path is known.
using ServiceFactory =
    std::function<std::vector<std::shared_ptr<IService>>(const std::string& bl_address)>;
// When the start is reported: `delay` after both sockets serve (a product
// slow to come up; a stop signal meanwhile ends the process), or never
// (the descriptor stays open and silent, and the supervisor's start
// time-out decides).
struct StartReport {
  std::chrono::milliseconds delay{0};
  bool never = false;
};
int RunAsBusinessLogicProcess(const ServiceFactory& services, const std::string& app_info,
                              StartReport report = {});

// For the restart benchmark: when HALVGARD_STANDIN_STARTED names a FIFO with
// a reader, writes "<pid> <CLOCK_MONOTONIC nanoseconds>\n" to it; the
// program's first act.
void ReportStart();

}  // namespace Standins
