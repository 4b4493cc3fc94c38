/*
 * Runs the big watchdog process: Run calls RunCycles, which repeats Cycle until stopping_ is set,
 * with a Pause after a main supervisor that neither came up nor ran long enough. Cycle forks the
 * main supervisor and hands control to the poll loop, from which messages, timer ticks and signals
 * call back into WatchdogBig. Those calls end the loop through Stop or, in a shutdown, through the
 * answer to StopSupervisor or its deadline. Cycle then stops the main supervisor first and the
 * tasks after it. The callbacks share stopping_, the deadlines, tasks_ and cycle_, whose number
 * tells a late callback from a current one.
 */
#include "supervisor/src/supervisor/watchdog/watchdog_big.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <exception>

#include "common_files/conv.h"
#include "common_files/ipc/process.h"
#include "Loom/trace/trace_setup.h"
#include "libnet/async_transport.h"
#include "libnet/local_socket.h"
#include "libnet/loop_clock.h"
#include "libnet/poll_loop.h"
#include "libnet/timer_events.h"
#include "spoor/trace.h"
#include "supervisor/src/supervisor/loggers.h"
#include "supervisor/src/supervisor/process/pid_file.h"
#include "supervisor/src/supervisor/process/unix_utils.h"

namespace Loom {
namespace Supervisor {

#define WD_TRACE(level) SPOOR_TRACE(spoor::Category<logger_watchdog_big>, spoor::TraceLevel::level)

namespace {

std::string Narrow(const std::wstring& text) { return CommonFiles::conv::ConvertWString()(text); }

// The main supervisor's messages, handled on the loop's thread.
class WatchdogInHandlers : public IWatchdogInAsyncHandlers {
 public:
  explicit WatchdogInHandlers(WatchdogBig& watchdog) : watchdog_(watchdog) {}

  void CommandStop(std::function<void()>) override {}
  void IPCEventStartTaskProcess(const Settings::WatchdogStartTaskData& request) override {
    watchdog_.StartTask(request);
  }
  void IPCEventStopTaskProcess(const Settings::TaskProcessIdData& request) override {
    watchdog_.StopTask(request.taskProcessId);
  }
  void IPCEventInitResult(const Settings::CommandError& result) override {
    WD_TRACE(Info) << "Supervisor initialization finished, result: " << result.type << " "
                   << Narrow(result.message);
    watchdog_.SupervisorInitResult(result);
  }
  void IPCEventPing() override {
    WD_TRACE(Info) << "Ping from supervisor";
    watchdog_.PingFromSupervisor();
  }
  void OnError(const protocol::Error& error) override { watchdog_.OnLinkError(error); }

 private:
  WatchdogBig& watchdog_;
};

class PingCallback : public Net::Events::Callback {
 public:
  explicit PingCallback(WatchdogBig* watchdog) : watchdog_(watchdog) {}
  // Ping goes first: when it finds the small watchdog gone it sets stopping_ through Shutdown, and
  // CheckChildTimeout then goes by stop_deadline_ instead of main_deadline_. Returning true keeps
  // the timer running, where PauseEnd returns false to fire once.
  bool Fire(int, void*) override {
    watchdog_->Ping();
    watchdog_->CheckChildTimeout();
    return true;
  }

 private:
  WatchdogBig* watchdog_;
};

// The small watchdog's pings while the big watchdog waits between two main
// supervisors.
class PauseCallback : public Net::Events::Callback {
 public:
  explicit PauseCallback(WatchdogBig* watchdog) : watchdog_(watchdog) {}
  // There is no CheckChildTimeout here: main_deadline_ still holds the finished cycle's value and,
  // once past, would stop the pause's loop early.
  bool Fire(int, void*) override {
    watchdog_->Ping();
    return true;
  }

 private:
  WatchdogBig* watchdog_;
};

// Ends a pause: stops the loop once.
class PauseEnd : public Net::Events::Callback {
 public:
  explicit PauseEnd(std::weak_ptr<Net::Manager> loop) : loop_(std::move(loop)) {}
  bool Fire(int, void*) override {
    if (auto loop = loop_.lock()) loop->Stop();
    return false;
  }

 private:
  // Weak, because the loop's own timer holds this callback; a shared pointer would let the two
  // keep each other alive.
  std::weak_ptr<Net::Manager> loop_;
};

CommonFiles::Transport::AsyncTransportP Transport(int fd,
                                                  const std::shared_ptr<Net::Manager>& manager) {
  return Net::CreateAsyncServerTransport(
      std::make_shared<Net::LocalSocket>(nullptr, -1, -1, fd, false), manager);
}

}  // namespace

// The caller must take `parent` with getpid before the fork. The request comes before the check:
// the other way round, a parent that died between the two would go unnoticed, and the child would
// live on.
void EndWithParent(pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(1);  // it died before the request
}

// With first 1, cap 60 and stable 60, a row of short runs gives 1, 2, 4, 8, 16, 32, 60, 60: at 32
// the last pause is above cap / 2 = 30, so the cap is taken without doubling, which also keeps the
// product from overflowing. A run of exactly `stable` seconds already counts as long and starts
// the row again.
int RestartBackoff::Next(long seconds) {
  if (seconds >= stable_) {
    last_ = 0;
  } else {
    last_ = last_ == 0 ? first_ : (last_ > cap_ / 2 ? cap_ : last_ * 2);
    // Matters for the first pause only, when `first` itself is larger than `cap`; the doubling
    // above cannot pass the cap.
    if (last_ > cap_) last_ = cap_;
  }
  return last_;
}

std::atomic<UnixSignals*> WatchdogBig::unix_signals_{nullptr};

long WatchdogBig::Now() { return Net::LoopClock::Update(); }

// args and small_client are kept as references, like config, so they too must outlive the object.
WatchdogBig::WatchdogBig(const Args& args, std::shared_ptr<CommonFiles::Ipc::Pipe> start_pipe,
                         WatchdogSmallClient& small_client, MainEntry main_entry,
                         const SupervisorConfig& config, WatchdogTimes times)
    : args_(args),
      start_pipe_(std::move(start_pipe)),
      small_client_(small_client),
      main_entry_(std::move(main_entry)),
      backoff_(times.restart_pause, times.restart_pause_cap, times.stable_run),
      config_(config),
      times_(times) {}

WatchdogBig::~WatchdogBig() {
  // Cleared only while it still points to this object's signals, so a handler that runs later
  // finds null and not a destroyed object.
  if (unix_signals_.load() == signals_.get()) unix_signals_ = nullptr;
}

void WatchdogBig::OnSigchild(int) {
  // The pointer is loaded once, so the null test and the call use the same value. In forked
  // children it is null and the handler does nothing.
  if (UnixSignals* signals = unix_signals_.load()) signals->OnSigchild();
}

void WatchdogBig::OnShutdownSignal(int) {
  if (UnixSignals* signals = unix_signals_.load()) signals->OnShutdown();
}

void WatchdogBig::Run(bool restarted) {
  // Stays 1 when InitLogger throws before any cycle ran. Once RunCycles has returned, an exception
  // from the pid file's removal no longer changes the status.
  int status = 1;
  try {
    InitLogger(config_.TraceFileName + "_wd_big", config_.TraceLevel,
               config_.TraceDestination);
    status = RunCycles(restarted);
    // ParentGone is asked again because the parent's death may have arrived as SIGTERM and ended
    // the cycles before a ping could set orphaned_.
    if (orphaned_ || ParentGone()) RemoveParentPidFile();
    WD_TRACE(Debug) << "Finishing";
  } catch (...) {
  }
  ::_exit(status);
}

int WatchdogBig::RunCycles(bool restarted) {
  // Worked out once, before the cycles: WriteStartReport drops start_pipe_ later, and a test made
  // then would take a first start for a replacement.
  started_before_ = restarted && !start_pipe_;
  try {
    WD_TRACE(Debug) << "Starting";
    const int child[] = {SIGCHLD};
    // The handlers must be in place before the prctl below asks for SIGTERM, whose default action
    // would end this process without stopping its children in order.
    set_sigaction(child, 1, &WatchdogBig::OnSigchild);
    const int shutdown[] = {SIGTERM, SIGQUIT};
    set_sigaction(shutdown, 2, &WatchdogBig::OnShutdownSignal);
    // With SIGPIPE ignored, a write to a peer that has closed fails with an error the caller can
    // handle, instead of killing the watchdog.
    const int ignored[] = {SIGPIPE, SIGINT, SIGALRM, SIGHUP};
    for (int signal : ignored) ::signal(signal, SIG_IGN);
    // The small watchdog's end (a crash, a SIGKILL) arrives as a stop
    // request; one that came before this line is found by the next ping.
    if (small_client_.Parent() > 0) ::prctl(PR_SET_PDEATHSIG, SIGTERM);

    for (;;) {
      Cycle(restarted);
      if (stopping_) break;
      // A main supervisor that came up is no start failing in a loop: the
      // next one follows at once, as after a long run.
      const int pause = backoff_.Next(cycle_came_up_ ? times_.stable_run : Now() - cycle_begin_);
      WD_TRACE(Warning) << "Main supervisor " << (cycle_end_.empty() ? "ended" : cycle_end_)
                        << "; the next one starts in " << pause << " s";
      if (pause > 0) Pause(pause);
      // Tested a second time because a shutdown can arrive during the pause; without it one more
      // main supervisor would be forked only to be stopped.
      if (stopping_) break;
    }
    WD_TRACE(Info) << "Shutdown";
    return 0;
  } catch (const std::exception& e) {
    WD_TRACE(Fatal) << "Watchdog big init failed: " << e.what();
    return 1;
  } catch (...) {
    WD_TRACE(Fatal) << "Watchdog big failed";
    return 2;
  }
}

// One main supervisor's life, from fork to the reaping of it and its tasks. It returns normally
// whether the service restarts or ends; the caller reads stopping_ to tell which.
void WatchdogBig::Cycle(bool restarted) {
  ++cycle_;
  cycle_begin_ = Now();
  cycle_came_up_ = false;
  cycle_end_.clear();
  WD_TRACE(Debug) << "Create manager";
  // The links were built on the old manager, so they go before it is replaced, and wd_out_ goes
  // before the transport it uses.
  wd_out_.reset();
  in_transport_.reset();
  out_transport_.reset();
  manager_ = std::make_shared<Net::Manager>();
  auto signals = std::make_shared<UnixSignals>(manager_, *this);
  signals->Initialize();
  // Set before signals_ is assigned: in the other order a signal between the two lines would reach
  // the previous object after it was freed.
  unix_signals_ = signals.get();
  signals_ = signals;

  // In both pairs end 0 stays with the watchdog and end 1 goes to the main supervisor.
  int out_pair[2];
  int in_pair[2];
  unix_socketpair(out_pair);
  try {
    unix_socketpair(in_pair);
  } catch (...) {
    ::close(out_pair[0]);
    ::close(out_pair[1]);
    throw;
  }

  pid_t pid = 0;
  // Taken before the fork, so the child can compare it with getppid in EndWithParent.
  const pid_t self = ::getpid();
  try {
    // A normal return is the child's path and leaves pid at 0. In the parent unix_fork throws the
    // child's pid as an int, so that catch is the success case, and the last one is a failed fork.
    CommonFiles::Ipc::unix_fork();
  } catch (int child) {
    pid = child;
  } catch (...) {
    for (int fd : {out_pair[0], out_pair[1], in_pair[0], in_pair[1]}) ::close(fd);
    throw;
  }
  if (pid == 0) {
    // The child must not keep the watchdog's ends: a copy left open here would hide the watchdog's
    // close from the main supervisor's reads.
    EndWithParent(self);
    ::close(out_pair[0]);
    ::close(in_pair[0]);
    RunMainChild(out_pair[1], in_pair[1], restarted);
  }

  // A child that dies before this line is still recognised, since the signal handler only raises a
  // flag and the reaping runs later from the loop.
  main_pid_ = pid;
  // Counted from the fork, so a main supervisor that never sends anything is ended too.
  main_deadline_ = Now() + times_.main_ping_timeout;
  ::close(out_pair[1]);
  ::close(in_pair[1]);

  in_transport_ = Transport(in_pair[0], manager_);
  WatchdogIn<protocol::AsyncServer>::Start(in_transport_,
                                           std::make_shared<WatchdogInHandlers>(*this));
  out_transport_ = Transport(out_pair[0], manager_);
  wd_out_ = std::make_shared<WatchdogOut<protocol::AsyncClient>>(out_transport_);
  manager_->GetEvents().lock()->AddEvent(std::make_shared<PingCallback>(this),
                                          times_.ping_period, nullptr);

  WD_TRACE(Debug) << "Begin events loop";
  manager_->Start(false);
  WD_TRACE(Debug) << "Finish events loop";

  // A big watchdog that replaces one whose main supervisor had started
  // (restarted, and no launcher waiting) goes on: ending here would end the
  // whole service over one failed start.
  if (!init_done_ && !started_before_) {
    // init_done_ is set by any InitResult, a failed one included, and is never cleared. A reported
    // failure therefore leads to a restart, while a main supervisor that ends in silence before
    // any report ends the service.
    stopping_ = true;
    WriteStartReport(kNoInitResult);
  }

  // An ended child keeps its pid until it is waited for, so unix_stop needs this pass while it
  // waits for the pid to vanish.
  const std::function<void()> reap = [signals] { signals->Process(); };
  // Raises the flag by hand, so that Process makes a reaping pass even without a new SIGCHLD. If
  // the main supervisor has already ended, main_pid_ becomes 0 here and no signal is sent to it.
  signals->OnSigchild();
  signals->Process();
  if (main_pid_ != 0) {
    WD_TRACE(Debug) << "Supervisor is not finished yet, wait ...";
    if (unix_stop(main_pid_, times_.main_stop_grace, config_.KillByAbort, reap,
                  times_.kill_probe_period)) {
      WD_TRACE(Debug) << "Finished";
    } else {
      WD_TRACE(Error) << "Supervisor " << main_pid_ << " did not end after SIGKILL";
    }
  }
  WD_TRACE(Debug) << "Terminating processes";
  // Takes the first entry afresh each time, because the reaping pass inside unix_stop may erase
  // any entry and would invalidate an iterator.
  while (!tasks_.empty()) {
    const pid_t task = tasks_.begin()->first;
    WD_TRACE(Debug) << "Terminating process " << task;
    if (!unix_stop(task, times_.task_stop_grace, config_.KillByAbort, reap,
                   times_.kill_probe_period)) {
      WD_TRACE(Error) << "Process " << task << " did not end after SIGKILL";
    }
    // unix_stop returns once the pid no longer exists; the reaping pass has
    // then dropped the entry, unless someone else reaped the process.
    tasks_.erase(task);
  }
  // These tasks were waiting to be reported to the main supervisor that has just gone.
  ended_starting_.clear();
  // A shutdown between two cycles has no main supervisor to ask.
  wd_out_.reset();
  in_transport_.reset();
  out_transport_.reset();
}

// wd_out_ is null throughout the pause, so Shutdown stops this loop directly instead of sending
// StopSupervisor.
void WatchdogBig::Pause(int seconds) {
  manager_ = std::make_shared<Net::Manager>();
  auto signals = std::make_shared<UnixSignals>(manager_, *this);
  signals->Initialize();
  unix_signals_ = signals.get();
  signals_ = signals;
  auto events = manager_->GetEvents().lock();
  events->AddEvent(std::make_shared<PauseCallback>(this), times_.ping_period, nullptr);
  events->AddEvent(std::make_shared<PauseEnd>(manager_), seconds, nullptr);
  manager_->Start(false);
}

void WatchdogBig::CycleEnds(const std::string& why) {
  // Reasons add up: a silent main supervisor that had to be killed leaves "did not ping for 60 s,
  // was killed by signal 9".
  cycle_end_ += (cycle_end_.empty() ? "" : ", ") + why;
}

void WatchdogBig::RunMainChild(int out_fd, int in_fd, bool restarted) {
  // The main supervisor sets up its own signal handling; it must not write
  // to this process's signal pipe.
  unix_signals_ = nullptr;
  for (int signal : {SIGCHLD, SIGTERM, SIGQUIT}) ::signal(signal, SIG_DFL);
  if (start_pipe_) {
    start_pipe_->Close();
    start_pipe_.reset();
  }
  small_client_.Close();
  WD_TRACE(Debug) << "Starting supervisor";
  // An exception must not unwind into the child's copies of Cycle and RunCycles, which would carry
  // on with the parent's work.
  try {
    main_entry_(out_fd, in_fd, restarted);
  } catch (...) {
  }
  ::_exit(2);
}

void WatchdogBig::WriteStartReport(int value) {
  if (!start_pipe_) return;
  // A launcher that is gone must not end the watchdog: the report is lost,
  // nothing else.
  try {
    start_pipe_->GetClient()->Write(&value, sizeof value);
  } catch (const std::exception& e) {
    WD_TRACE(Warning) << "Start report not delivered: " << e.what();
  }
  // Dropped after the first attempt, even a failed one, so every later call returns at the top and
  // the launcher gets at most one value.
  start_pipe_->Close();
  start_pipe_.reset();
}

void WatchdogBig::Stop() {
  // While stopping_ is set the loop has to run on until StopSupervisor is answered, fails or
  // passes stop_deadline_.
  if (!stopping_ && manager_) manager_->Stop();
}

void WatchdogBig::Shutdown() {
  if (stopping_) return;
  WD_TRACE(Debug) << "Got shutdown command, wait when supervisor will be stopped";
  stopping_ = true;
  stop_deadline_ = Now() + times_.main_ping_timeout;
  // Captured by value, so that an answer arriving in a later cycle can be told apart.
  const unsigned cycle = cycle_;
  if (!wd_out_) {
    if (manager_) manager_->Stop();
    return;
  }
  wd_out_->Commands().StopSupervisor(
      [this, cycle](const Settings::CommandError&) { SupervisorStopped(cycle); },
      [this, cycle](const protocol::Error&) { SupervisorStopped(cycle); });
}

void WatchdogBig::SupervisorStopped(unsigned cycle) {
  if (cycle != cycle_) return;
  WD_TRACE(Debug) << "Supervisor stop result recieved, shutdown watchdog";
  manager_->Shutdown();
}

void WatchdogBig::SupervisorInitResult(const Settings::CommandError& result) {
  init_done_ = true;
  WriteStartReport(result.type);
  // A failed start returns before cycle_came_up_ is set, so the backoff applies to the next one,
  // and the small watchdog is not told InitDone.
  if (result.type != Protocol::ErrorType::Ok) {
    CycleEnds("reported a failed start (" + std::to_string(result.type) + " " +
              Narrow(result.message) + ")");
    return Stop();
  }
  main_deadline_ = Now() + times_.main_ping_timeout;
  cycle_came_up_ = true;
  small_client_.InitDone();
}

void WatchdogBig::PingFromSupervisor() {
  main_deadline_ = Now() + times_.main_ping_timeout;
  WD_TRACE(Debug) << "Recv Ping from Supervisor";
}

void WatchdogBig::OnLinkError(const protocol::Error& error) {
  // A peer that closes the link but keeps running can no longer ping over it, so main_deadline_
  // ends the cycle.
  if (error.Code() == protocol::Error::PeerClosed) {
    WD_TRACE(Info) << "Main supervisor disconnected";
    return;
  }
  WD_TRACE(Error) << "Main supervisor error: " << error.what();
  WD_TRACE(Error) << "Supervisor main process ping error, stop watchdog";
  CycleEnds(std::string("lost its link: ") + error.what());
  Stop();
}

bool WatchdogBig::ParentGone() const {
  // When a parent dies the kernel gives its child a new one, so getppid changes. A Parent() of 0
  // or less means there is none to watch.
  return small_client_.Parent() > 0 && ::getppid() != small_client_.Parent();
}

void WatchdogBig::RemoveParentPidFile() {
  const FolderEntry& entry = small_client_.ParentPidFile();
  if (!entry.folder) return;
  // Not created again when someone removed it already.
  const CommonFiles::Descriptor file = entry.folder->OpenFile(entry.name, O_RDONLY);
  if (!file) return;
  const int fd = file.get();
  struct stat held {};
  // The pid is read and the file unlinked under the lock. If another process holds it, LOCK_NB
  // makes the call fail at once and the file stays.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    char text[32];
    const ssize_t got = ::pread(fd, text, sizeof text, 0);
    // The file read, still under its name: not another put there since.
    if (got > 0 && ParsePid(text, static_cast<std::size_t>(got)) == small_client_.Parent() &&
        ::fstat(fd, &held) == 0 && entry.folder->UnlinkIf(entry.name, held)) {
      WD_TRACE(Info) << "Removed the pid file of small watchdog " << small_client_.Parent();
    }
    (void)::flock(fd, LOCK_UN);
  }
}

void WatchdogBig::Ping() {
  WD_TRACE(Debug) << "Ping WatchDogSmall ";
  if (!orphaned_ && ParentGone()) {
    WD_TRACE(Error) << "WatchdogSmall " << small_client_.Parent() << " is gone, shutdown";
    orphaned_ = true;
    Shutdown();
  }
  // After one failed ping no more are sent, but the parent check above still runs on each tick.
  if (small_ping_failed_) return;
  try {
    small_client_.Ping();
  } catch (const std::exception& e) {
    WD_TRACE(Debug) << "Ping WatchDogSmall failed: " << e.what();
    Shutdown();
    small_ping_failed_ = true;
  }
}

void WatchdogBig::CheckChildTimeout() {
  for (auto& [pid, task] : tasks_) CheckHung(pid, task);
  const long now = Now();
  if (stopping_) {
    // A main supervisor that keeps its link open without answering
    // StopSupervisor must not hold the shutdown for ever.
    if (stop_deadline_ != 0 && stop_deadline_ < now) {
      WD_TRACE(Error) << "Supervisor stop result timeout";
      // Called on the manager directly, since Stop does nothing once stopping_ is set.
      manager_->Stop();
    }
    return;
  }
  // With a timeout of 60, a last ping at second 100 gives the deadline 160: a tick at 160 still
  // passes, one at 165 ends the cycle.
  if (main_deadline_ < now) {
    WD_TRACE(Error) << "Main child ping timeout";
    CycleEnds("did not ping for " + std::to_string(times_.main_ping_timeout) + " s");
    Stop();
  }
}

void WatchdogBig::OnDelivered(unsigned cycle, const protocol::Error& error) {
  if (!error.IsError()) {
    WD_TRACE(Debug) << "IPC message delivered";
    return;
  }
  WD_TRACE(Error) << "IPC message  delivering error: " << error.what();
  // A failure that belongs to an earlier cycle's link is traced but must not end the current one.
  if (cycle != cycle_) return;
  CycleEnds(std::string("could not be reached: ") + error.what());
  Stop();
}

void WatchdogBig::SendTaskStartedResult(long long id, const Settings::CommandError& error) {
  WD_TRACE(Debug) << "SendTaskStartedResult task_process_id=" << id;
  // Without a link the result is dropped, as there is no main supervisor to receive it.
  if (!wd_out_) return;
  const unsigned cycle = cycle_;
  wd_out_->Events().TaskStarted(Settings::ResultData(id, error),
                                [this, cycle](const protocol::Error& e) { OnDelivered(cycle, e); });
}

void WatchdogBig::SendTaskFinishedResult(long long id, const Settings::CommandError& error) {
  WD_TRACE(Debug) << "SendTaskFinishedResult task_process_id=" << id;
  if (!wd_out_) return;
  const unsigned cycle = cycle_;
  wd_out_->Events().TaskFinished(Settings::ResultData(id, error),
                                 [this, cycle](const protocol::Error& e) { OnDelivered(cycle, e); });
}

// SIGABRT by default ends a process with a core dump, SIGKILL without one.
int WatchdogBig::KillSignal() const { return config_.KillByAbort ? SIGABRT : SIGKILL; }

void start_big_watchdog(const Args& args, std::shared_ptr<CommonFiles::Ipc::Pipe> start_pipe,
                        WatchdogSmallClient& small_client, bool restarted,
                        const SupervisorConfig& config, MainEntry main_entry,
                        WatchdogTimes times) {
  // The object may live on this stack frame because Run leaves through _exit; the references it
  // holds stay valid until then.
  WatchdogBig watchdog(args, std::move(start_pipe), small_client, std::move(main_entry), config,
                       times);
  watchdog.Run(restarted);
}

}  // namespace Supervisor
}  // namespace Loom
