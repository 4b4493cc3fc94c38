// The big watchdog: the parent of the main supervisor and of every task
// process. It runs in cycles; each cycle forks a main supervisor over two new
// socket pairs (WatchdogOut to it, WatchdogIn from it, see
// protocol/watchdog_messages.h) and runs a poll loop that serves the main
// supervisor's messages, starts and stops task processes on its request,
// pings the small watchdog and watches the main supervisor's pings. A cycle
// ends when the main supervisor ends, stops pinging, reports a failed start,
// or a link fails; the big watchdog then stops the main supervisor and every
// task process and begins the next cycle, or exits with status 0 when it is
// shutting down, when the main supervisor exited with status 0, or when no
// main supervisor ever reported its initialisation.
//
// Launcher start pipe: one 4-byte int in host byte order, written once: the
// error type of the first InitResult (1 is success), or 123 when a cycle
// ended before any InitResult.
//
// Everything runs on the process's one thread; signal handlers only raise a
// flag and wake the loop (process/unix_signals.h).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Loom/supervisor_protocol/sv_types.h"
#include "common_files/ipc/pipe.h"
#include "common_files/transport/async_transport.h"
#include "supervisor/src/supervisor/config/supervisor_config.h"
#include "supervisor/src/supervisor/process/unix_signals.h"
#include "supervisor/src/supervisor/protocol/watchdog_in.h"
#include "supervisor/src/supervisor/protocol/watchdog_out.h"
#include "supervisor/src/supervisor/watchdog/watchdog_small_client.h"

namespace Net {
class Manager;
}

namespace Loom {
namespace Supervisor {

// The code run in each forked main supervisor: (its end of the WatchdogOut
// link, its end of the WatchdogIn link, restarted). It is expected to end
// the process; if it returns, the child exits with status 2.
typedef std::function<void(int out_fd, int in_fd, bool restarted)> MainEntry;

// The watchdog's periods, in seconds. Production uses the defaults; tests
// shrink them.
struct WatchdogTimes {
  int ping_period = 5;          // pings of the small watchdog, hung-stop checks
  int main_ping_timeout = 60;   // silence of the main supervisor that ends a cycle
  unsigned main_stop_grace = 20;  // SIGTERM to SIGKILL for the main supervisor
  unsigned task_stop_grace = 5;   // the same for each task process at a cycle end
  unsigned kill_probe_period = 1;
  // The pause before a main supervisor that follows one that could not
  // start (no successful start report, a run shorter than `stable_run`):
  // `restart_pause` at first, doubling up to `restart_pause_cap`. One that
  // reported its start, or ran for `stable_run`, is followed at once.
  int restart_pause = 1;
  int restart_pause_cap = 60;
  int stable_run = 60;
};

// How long the next main supervisor waits, so that one that cannot start (a
// full disk under its registry, say) is not restarted in a tight loop: none
// after a main supervisor that ran for `stable` seconds, otherwise `first`
// seconds, doubling with every further short run up to `cap`.
class RestartBackoff {
 public:
  RestartBackoff(int first, int cap, int stable) : first_(first), cap_(cap), stable_(stable) {}
  // The pause, in seconds, after a main supervisor that ran `seconds`.
  int Next(long seconds);

 private:
  int first_, cap_, stable_;
  int last_ = 0;
};

// The launcher report when no main supervisor reported its initialisation.
inline constexpr int kNoInitResult = 123;

class WatchdogBig : public IWatchdogSignalTarget {
 public:
  // One task process as the big watchdog tracks it.
  struct task_type_t {
    long long id = 0;
    bool starting = false;
    bool stopping = false;
    bool stopped = false;   // no end report due from reaping any more
    Settings::CommandError result;
    long stop_begin_time = 0;
    long start_begin_time = 0;

    explicit task_type_t(long long task_id) : id(task_id) {}
    bool operator==(long long other) const { return id == other; }
    void start_begin(long now) {
      start_begin_time = now;
      starting = true;
    }
    void start_finish() { starting = false; }
    void stop_begin(long now) {
      stop_begin_time = now;
      stopping = true;
    }
    void stop_finish() {
      stopping = false;
      stopped = true;
    }
    bool StartProgress() const { return starting; }
    bool StopProgress() const { return stopping && !stopped; }
  };

  // `config` must outlive the object (the process-wide configuration).
  WatchdogBig(const Args& args, std::shared_ptr<CommonFiles::Ipc::Pipe> start_pipe,
              WatchdogSmallClient& small_client, MainEntry main_entry,
              const SupervisorConfig& config, WatchdogTimes times = {});
  ~WatchdogBig() override;
  WatchdogBig(const WatchdogBig&) = delete;
  WatchdogBig& operator=(const WatchdogBig&) = delete;

  // The process's whole life: sets up tracing ("<TraceFileName>_wd_big"),
  // runs the cycles and ends the process with RunCycles' status.
  [[noreturn]] void Run(bool restarted);
  // Installs the signal dispositions and runs cycles until one ends while
  // stopping. Returns 0, or 1 ("Watchdog big init failed: ...") for a
  // std::exception out of a cycle, 2 for anything else.
  int RunCycles(bool restarted);

  // Ends the current cycle (unless shutting down, which ends it itself).
  void Stop();
  // Asks the main supervisor to stop (StopSupervisor, sent once in the
  // process's life); the cycle ends when it answers or the command fails.
  void Shutdown() override;
  // The reaping pass: reaps every ended child, whichever its process group.
  void ChildFinished() override;

  // Messages of the main supervisor.
  void SupervisorInitResult(const Settings::CommandError& result);
  void PingFromSupervisor();
  void StartTask(const Settings::WatchdogStartTaskData& data);
  void StopTask(long long id);
  // A link failure; a close by the peer is only traced (its end is reaped).
  void OnLinkError(const protocol::Error& error);

  // The timer, every ping period.
  void Ping();
  void CheckChildTimeout();

  static void OnSigchild(int);
  static void OnShutdownSignal(int);

 private:
  void Cycle(bool restarted);
  // Runs a loop for `seconds` in which only the small watchdog is pinged and
  // the signals are heard; a shutdown ends it early.
  void Pause(int seconds);
  // Why the current cycle ends, for the trace of the restart.
  void CycleEnds(const std::string& why);
  [[noreturn]] void RunMainChild(int out_fd, int in_fd, bool restarted);
  [[noreturn]] void RunTaskChild(const Settings::WatchdogStartTaskData& data,
                                 CommonFiles::Ipc::Pipe& comm, CommonFiles::Ipc::Pipe& sync);
  void WriteStartReport(int value);
  // The small watchdog that forked this process has ended (a crash, a
  // kill): nothing would stop this tree any more.
  bool ParentGone() const;
  // The dead small watchdog's pid file, when it still names it and nobody
  // holds its lock (a start or a stop under way decides itself).
  void RemoveParentPidFile();
  void SupervisorStopped(unsigned cycle);
  void OnDelivered(unsigned cycle, const protocol::Error& error);
  void SendTaskStartedResult(long long id, const Settings::CommandError& error);
  void SendTaskFinishedResult(long long id, const Settings::CommandError& error);
  void OnTaskStartSuccess(long long id);
  void OnTaskStartFailed(long long id, const std::string& reason);
  void CheckHung(pid_t pid, task_type_t& task);
  int KillSignal() const;
  // Seconds of the loop clock, read afresh: deadlines and the loop's timers
  // count in the same seconds, and a test that moves the loop clock moves
  // both.
  static long Now();

  const Args& args_;
  std::shared_ptr<CommonFiles::Ipc::Pipe> start_pipe_;
  WatchdogSmallClient& small_client_;
  pid_t main_pid_ = 0;
  // Live task processes by pid; an entry leaves when its process is reaped,
  // so no signal ever goes to a pid that may have been reused.
  std::map<pid_t, task_type_t> tasks_;
  // Task processes reaped with status 0 before their start report was read,
  // by id: their TaskStarted and TaskFinished wait for the report.
  std::map<long long, task_type_t> ended_starting_;
  std::shared_ptr<Net::Manager> manager_;
  bool init_done_ = false;
  bool stopping_ = false;
  long main_deadline_ = 0;
  long stop_deadline_ = 0;  // a StopSupervisor unanswered by then ends the cycle
  MainEntry main_entry_;
  bool small_ping_failed_ = false;
  bool orphaned_ = false;  // the tree ends because the small watchdog is gone
  // A main supervisor of an earlier big watchdog had started.
  bool started_before_ = false;
  std::shared_ptr<WatchdogOut<protocol::AsyncClient>> wd_out_;
  CommonFiles::Transport::AsyncTransportP in_transport_;
  CommonFiles::Transport::AsyncTransportP out_transport_;
  std::shared_ptr<UnixSignals> signals_;
  // Callbacks of a finished cycle's links may still come while the next
  // cycle is set up; they carry their cycle's number and are ignored then.
  unsigned cycle_ = 0;
  long cycle_begin_ = 0;
  bool cycle_came_up_ = false;  // the current main supervisor reported its start
  std::string cycle_end_;  // why the current cycle ends, the first reason first
  RestartBackoff backoff_;
  const SupervisorConfig& config_;
  WatchdogTimes times_;

  // The current cycle's signal object (owned by signals_), for the signal
  // handlers; replaced before the previous one goes.
  static std::atomic<UnixSignals*> unix_signals_;
};

// In a child of the big watchdog: the kernel kills it when the big watchdog
// dies. A main supervisor or task process that outlived its big watchdog
// would be nobody's child to reap or stop, would keep the listening socket
// or its product's sockets, and would be doubled by the next big watchdog's.
void EndWithParent(pid_t parent);

// Called by the small watchdog in each big watchdog it forks: runs a
// WatchdogBig with `main_entry` as the main supervisor. Never returns.
[[noreturn]] void start_big_watchdog(const Args& args,
                                     std::shared_ptr<CommonFiles::Ipc::Pipe> start_pipe,
                                     WatchdogSmallClient& small_client, bool restarted,
                                     const SupervisorConfig& config, MainEntry main_entry,
                                     WatchdogTimes times = {});

}  // namespace Supervisor
}  // namespace Loom
