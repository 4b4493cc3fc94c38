// The commands of halvgard-svctl. Each opens its own connection to the
// supervisor's listening socket (no time-out), reports its failures on
// standard error in the supervisor's own words and returns the tool's exit
// status (exit_status.h).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "supervisor/src/supervisor/config/supervisor_config.h"

namespace Loom {
namespace Supervisor {

typedef std::shared_ptr<SupervisorConfig> SupervisorConfigP;

// Exit statuses of the tool.
struct SvctlStatus {
  enum Type : int {
    Ok = 0,
    Usage = 150,             // empty command line, help, missing option
    AppInfoUnreadable = 151,
    ConfigUnreadable = 152,
    NotAnswering = 153,      // supervisor-status
    StartFailed = 154,
    RegisterFailed = 155,
    UnregisterFailed = 156,
    AppInfoFailed = 157,     // get-app-info
    AppListFailed = 158,
    StartAppFailed = 159,
    StopAppFailed = 160,
    AppNotFound = 161,       // unregister-app
    AppExists = 162,         // register-app
  };
};

// The waits of the supervisor commands. The tool keeps the defaults; tests
// shorten them.
struct SvctlPauses {
  std::chrono::milliseconds after_failed_probe{1000};
  std::chrono::milliseconds before_forced_stop{5000};
  unsigned stop_grace_seconds = 20;
};
SvctlPauses& svctl_pauses();

// 0 when the supervisor answers GetProductList with success, else 153.
int supervisor_status(const SupervisorConfigP& config);

// Under the pid file's lock, probes the supervisor three times, a pause after
// each failure; 0 when a probe is answered (whatever the answer). Otherwise
// the process becomes `program` with the arguments "-c<config_path>" and
// "-a<app_info_path>" and the tool's environment; 154 when that fails.
int start_supervisor(const std::string& program, const std::string& config_path,
                     const std::string& app_info_path, const SupervisorConfigP& config);

// Sends Stop (ignoring failures) and reads the pid file under its lock, then
// stops the named process: SIGTERM, SIGKILL after the grace time. Always 0.
int stop_supervisor(const SupervisorConfigP& config);

int register_app(const std::string& path, int app_id, const std::vector<std::string>& params,
                 const std::vector<std::string>& env, const SupervisorConfigP& config);
// Under the pid file's lock. When no supervisor answers the connection, the
// registration is removed from the registry database directly; a supervisor
// that answers (even with a refusal or a failed exchange) is never bypassed.
int unregister_app(int app_id, const SupervisorConfigP& config);
// Prints "product_id:<id> active:<yes|no> autostart:<1|0> state:<name>".
int get_app_info(int app_id, const SupervisorConfigP& config);
int get_app_list(const SupervisorConfigP& config);
int start_app(int app_id, const SupervisorConfigP& config);
int stop_app(int app_id, const SupervisorConfigP& config);

}  // namespace Supervisor
}  // namespace Loom
