// The commands of halvgard-svctl. Each opens its own connection to the
// supervisor's listening socket, whose every request has the request
// deadline (libnet/request_deadline.h: a supervisor that does not answer
// fails the command, "... : Supervisor does not answer", instead of holding
// it), reports its failures on standard error in the supervisor's own words
// and returns the tool's exit status.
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
    StopFailed = 163,        // stop-supervisor
  };
};

// The waits of the supervisor commands. The tool keeps the defaults; tests
// shorten them.
struct SvctlPauses {
  std::chrono::milliseconds after_failed_probe{1000};
  std::chrono::milliseconds before_forced_stop{5000};
  std::chrono::milliseconds stop_grace{20000};
  std::chrono::milliseconds kill_deadline{30000};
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

// Sends Stop (ignoring failures) and reads the pid file under its lock (when
// there is none, it sends Stop alone and makes no file), then
// stops the named process when it runs `program` (the supervisor program of
// the application information file): it gets the pause to end by itself,
// then SIGTERM, then SIGKILL after the grace time. A pid that names another
// program is left alone (the pid file outlived its service). 0 when no
// supervisor process is left; 163 ("stop supervisor error : <type>") when the
// supervisor refuses the Stop, when the pid file cannot be opened or locked,
// or when the process outlived SIGKILL.
int stop_supervisor(const std::string& program, const SupervisorConfigP& config);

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
