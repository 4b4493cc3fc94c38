// The commands of halvgard-svctl. Each opens its own connection to the
// supervisor's listening socket, reports its failures on standard error in
// the supervisor's own words and returns the tool's exit status.
//
// How long a command waits: a short request (status, lists, information)
// at most the request deadline (libnet/request_deadline.h: a supervisor
// that does not answer fails the command, "... : Supervisor does not
// answer"). A request the supervisor may honestly take long over (a
// registration, which starts the program; the start, stop and removal of
// an application; the supervisor's own stop, which stops every application)
// waits as long as the supervisor answers a short request (its application
// list) on another connection once per request deadline
// (Net::ScopedPatience), so a supervisor that hangs or dies still ends it
// within about two deadlines. SIGINT, SIGTERM, SIGHUP and SIGQUIT end any
// wait of the tool at once, with the command's message ("...
// interrupted...") and failure status.
//
// Why the supervisor could not be reached is told apart: nobody listens
// and no supervisor runs ("Supervisor is not started"); nobody listens, or
// the connection was closed unanswered, while the supervisor's process
// runs or its listener has just ended ("Supervisor is not answering: it is
// starting, restarting or stopping"); no answer within the deadline
// ("Supervisor does not answer"); a connection closed unanswered by a
// supervisor that runs and listens, for a caller other than root, whom it
// never refuses (this user may not use it, or holds its share of the
// connections).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "supervisor/src/supervisor/config/supervisor_config.h"

namespace Loom {
namespace Supervisor {

typedef std::shared_ptr<SupervisorConfig> SupervisorConfigP;

// What every command works on: the supervisor's configuration and its
// program (key bin of section supervisor of the application information
// file), by which a process named in the pid file is known as the
// supervisor's.
struct SvctlTarget {
  std::string program;
  SupervisorConfigP config;
  // The run folder (key run of section paths), which the start makes when it
  // is missing.
  std::string run_folder;
};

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

// 0 when the supervisor answers GetProductList with success, else 153,
// which comes with its line ("supervisor status error : <why>") unless the
// supervisor is simply not started.
int supervisor_status(const SvctlTarget& target);

// Under the pid file's lock, probes the supervisor three times, a pause after
// each failure; 0 when a probe is answered (whatever the answer). Otherwise
// the process becomes `target.program` with the arguments
// "-c<config_path>" and "-a<app_info_path>" and the tool's environment;
// 154 when that fails. The folder of the pid file is made first when it is
// missing, as the supervisor makes its run folder (PrepareRunFolder),
// so that a start after a boot that laid out no /run works.
int start_supervisor(const std::string& config_path, const std::string& app_info_path,
                     const SvctlTarget& target);

// Sends Stop (a long request: the supervisor stops every application first)
// and reads the pid file under its lock (when there is none, or its folder
// is missing, nothing is made), then stops the supervisor's whole process
// tree when the named process runs the supervisor program
// (StopProgramTree): the pause to end by itself, then SIGTERM to every
// process of the tree, then SIGKILL after the grace time. A pid that names
// another program is left alone (the pid file outlived its service). 0 only
// when no supervisor process is left and the control socket no longer
// answers; 163 ("stop supervisor error : <type>", "Cannot stop supervisor :
// ...") when the supervisor refuses the Stop, when the pid file cannot be
// opened or locked, when a process of the tree outlived SIGKILL, when the
// supervisor still answers, or when the wait was interrupted.
int stop_supervisor(const SvctlTarget& target);

int register_app(const std::string& path, int app_id, const std::vector<std::string>& params,
                 const std::vector<std::string>& env, const SvctlTarget& target);
// Under the pid file's lock. When no supervisor answers the connection, the
// registration is removed from the registry database directly; a supervisor
// that answers (even with a refusal or a failed exchange) is never bypassed.
int unregister_app(int app_id, const SvctlTarget& target);
// Prints "product_id:<id> active:<yes|no> autostart:<1|0> state:<name>".
int get_app_info(int app_id, const SvctlTarget& target);
int get_app_list(const SvctlTarget& target);
int start_app(int app_id, const SvctlTarget& target);
int stop_app(int app_id, const SvctlTarget& target);

}  // namespace Supervisor
}  // namespace Loom
