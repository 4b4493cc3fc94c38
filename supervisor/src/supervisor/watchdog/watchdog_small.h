// The small watchdog: the detached service process for the rest of its
// life. It keeps exactly one big watchdog alive as its child, forking a new
// one whenever the current one ends, asks for a restart ('R') or has sent no
// byte on the one-byte command pipe (watchdog_small_client.h) for 60 seconds,
// once a first start of the main supervisor has been reported ('I'). Before
// that report, the end of a cycle ends the small watchdog: it writes 100 on
// the launcher start pipe ("Supervisor start failed") and exits.
//
// It owns the pid file (process/pid_file.h): at the start of every cycle it
// locks it and writes its own pid; it removes the file when it ends, as long
// as the file still holds its pid.
//
// Signals: SIGCHLD, SIGTERM and SIGQUIT only set a flag and write a byte to a
// self-pipe that the loop waits on beside the command pipe; children are
// reaped and traced in the loop, saving errno. Fatal signals append a
// backtrace to <crash folder>/<pid>/backtrace (common_files/crash_backtrace.h;
// the entry point opens the crash folder under the run folder) and end the
// process with the same signal.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <memory>

#include "common_files/ipc/pipe.h"
#include "supervisor/src/supervisor/config/supervisor_config.h"
#include "supervisor/src/supervisor/process/pid_file.h"
#include "supervisor/src/supervisor/watchdog/watchdog_small_client.h"

namespace Loom {
namespace Supervisor {

// What each forked big watchdog runs: (args, the launcher start pipe or none,
// its client of the command pipe, restarted). It should not return; if it
// does, the child exits with status 2.
typedef std::function<void(const Args&, std::shared_ptr<CommonFiles::Ipc::Pipe>,
                           WatchdogSmallClient&, bool)>
    SmallEntry;

// The small watchdog's periods, in seconds; tests shrink them.
struct WatchdogSmallTimes {
  int ping_timeout = 60;        // silence of the big watchdog that replaces it
  unsigned stop_grace = 240;    // SIGTERM to SIGKILL for the big watchdog
  unsigned kill_probe_period = 1;
};

// The launcher report of a small watchdog that gave up before any start.
inline constexpr int kSmallStartFailed = 100;

class WatchdogSmall {
 public:
  // Opens the pid file at the configuration's PidFile (throws
  // "<path> : <error text>") and sets up tracing into
  // "<TraceFileName>_wd_small". `config` must outlive the object.
  WatchdogSmall(const Args& args, SmallEntry entry, const SupervisorConfig& config,
                WatchdogSmallTimes times = {});
  ~WatchdogSmall();
  WatchdogSmall(const WatchdogSmall&) = delete;
  WatchdogSmall& operator=(const WatchdogSmall&) = delete;

  // The small watchdog's whole life; ends the process with status 0, or lets
  // an exception out (signal set-up, fork).
  [[noreturn]] void Run(std::shared_ptr<CommonFiles::Ipc::Pipe> start_pipe);

  static void OnSigchild(int);
  static void OnShutdownSignal(int);

 private:
  void Cycles(std::shared_ptr<CommonFiles::Ipc::Pipe> start_pipe);
  // Watches one big watchdog until it ends, asks for a restart, stops
  // pinging, or a shutdown is requested.
  void Monitoring(CommonFiles::Ipc::Pipe& pipe);
  // Reaps every ended child and traces how it ended.
  void ReapChildren();
  void RemovePidFile();

  const Args& args_;
  long ping_deadline_ = 0;
  bool started_ = false;
  SmallEntry entry_;
  PidFileP pid_file_;
  std::unique_ptr<PidLocker> pid_lock_;
  const SupervisorConfig& config_;
  WatchdogSmallTimes times_;
  bool child_running_ = false;
  pid_t child_pid_ = 0;
  int signal_read_ = -1;  // read end of the self-pipe

  // Written by the signal handlers.
  static volatile sig_atomic_t shutdown_;
  static volatile sig_atomic_t signalled_;
  static int signal_fd_;  // write end of the self-pipe
};

}  // namespace Supervisor
}  // namespace Loom
