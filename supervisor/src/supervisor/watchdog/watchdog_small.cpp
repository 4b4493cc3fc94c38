/*
 * Keeps one big watchdog process alive: forks it, listens for its pings and commands on a pipe,
 * and forks a new one when it dies or goes silent. Run drives Cycles, which for each child takes
 * the pid file lock, forks, hands over to Monitoring, and then stops whatever is still running.
 * Signal handlers only set flags and write a byte to a self-pipe, so the real work happens in the
 * loop, where ReapChildren collects exit statuses. The loop ends on a shutdown signal, an exit
 * command, a big watchdog that exits with 0 by itself, or a cycle that ends before the first start
 * was reported.
 */
#include "supervisor/src/supervisor/watchdog/watchdog_small.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "Loom/trace/trace_setup.h"
#include "common_files/crash_backtrace.h"
#include "common_files/exception.h"
#include "common_files/ipc/process.h"
#include "common_files/uptime.h"
#include "spoor/trace.h"
#include "supervisor/src/supervisor/loggers.h"
#include "supervisor/src/supervisor/process/unix_utils.h"

namespace Loom {
namespace Supervisor {

#define SMALL_TRACE(level) \
  SPOOR_TRACE(spoor::Category<logger_watchdog_small>, spoor::TraceLevel::level)

namespace {

// Whole seconds of uptime; ping deadlines are set and checked on this one scale.
long Now() { return static_cast<long>(CommonFiles::Util::GetUpTime()); }

// Async-signal-safe: the backtrace goes to the crash folder opened before
// (crash_backtrace.h), then the signal ends the process as it would have.
void OnCrash(int signal, siginfo_t* info, void*) {
  CommonFiles::bt::WriteCrashBacktrace(signal, info);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

// Static because a signal handler gets no object. Ordinary code sets this one too, on an exit
// command, a clean child exit or a failed start.
volatile sig_atomic_t WatchdogSmall::shutdown_ = 0;
volatile sig_atomic_t WatchdogSmall::signalled_ = 0;
// Write end of the self-pipe; -1 tells the handlers to set their flag only.
int WatchdogSmall::signal_fd_ = -1;

WatchdogSmall::WatchdogSmall(const Args& args, SmallEntry entry, const SupervisorConfig& config,
                             WatchdogSmallTimes times)
    : args_(args),
      entry_(std::move(entry)),
      pid_file_(std::make_shared<PidFile>(EntryFor(service_files().pid_file, config.PidFile))),
      config_(config),
      times_(times) {
  InitLogger(config.TraceFileName + "_wd_small", config.TraceLevel, config.TraceDestination);
}

WatchdogSmall::~WatchdogSmall() = default;

// The flag carries the event and the byte merely wakes poll, so a write that fails on a full pipe
// loses nothing. errno is restored because the interrupted code may be about to read it.
void WatchdogSmall::OnSigchild(int) {
  const int saved = errno;
  signalled_ = 1;
  if (signal_fd_ >= 0) (void)!::write(signal_fd_, "c", 1);
  errno = saved;
}

void WatchdogSmall::OnShutdownSignal(int) {
  const int saved = errno;
  shutdown_ = 1;
  if (signal_fd_ >= 0) (void)!::write(signal_fd_, "s", 1);
  errno = saved;
}

// Does not return. _exit runs no destructors, so the pid file has to be removed explicitly first.
void WatchdogSmall::Run(std::shared_ptr<CommonFiles::Ipc::Pipe> start_pipe) {
  Cycles(std::move(start_pipe));
  SMALL_TRACE(Info) << "Stop monitoring, shutdown";
  RemovePidFile();
  ::_exit(0);
}

void WatchdogSmall::Cycles(std::shared_ptr<CommonFiles::Ipc::Pipe> start_pipe) {
  SMALL_TRACE(Debug) << "Set signal handlers";
  int self_pipe[2];
  // Non-blocking on both ends: a handler must not hang on a full pipe, and the draining read must
  // stop once the pipe is empty.
  if (::pipe2(self_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    throw CommonFiles::SystemException("pipe failed", errno);
  signal_fd_ = self_pipe[1];
  signal_read_ = self_pipe[0];
  const int child[] = {SIGCHLD};
  set_sigaction(child, 1, &WatchdogSmall::OnSigchild);
  const int shutdown[] = {SIGTERM, SIGQUIT};
  set_sigaction(shutdown, 2, &WatchdogSmall::OnShutdownSignal);
  struct sigaction crash {};
  crash.sa_sigaction = &OnCrash;
  crash.sa_flags = SA_SIGINFO;
  sigemptyset(&crash.sa_mask);
  for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE})
    if (::sigaction(signal, &crash, nullptr) != 0)
      throw CommonFiles::SystemException("sigaction failed", errno);
  // A launcher that is gone must not end the watchdog when it writes its
  // report: the write fails instead.
  ::signal(SIGPIPE, SIG_IGN);

  bool restarted = false;
  do {
    // The new lock is taken before the old object goes.
    auto lock = std::make_unique<PidLocker>(pid_file_);
    // Held until the big watchdog reports that initialization is done, when Monitoring releases
    // it.
    pid_lock_ = std::move(lock);
    pid_file_->WritePid(::getpid());

    SMALL_TRACE(Debug) << "Init communication channel";
    auto pipe = std::make_shared<CommonFiles::Ipc::Pipe>();
    auto client = std::make_unique<WatchdogSmallClient>(pipe, args_);

    SMALL_TRACE(Info) << "Start WatchdogBig";
    pid_t pid = 0;
    const pid_t self = ::getpid();
    try {
      // In the parent unix_fork throws the child's pid as an int; in the child it returns
      // normally, which leaves pid at 0.
      CommonFiles::Ipc::unix_fork();
    } catch (int forked) {
      pid = forked;
    } catch (const std::exception& e) {
      SMALL_TRACE(Fatal) << "Error: " << e.what();
      throw;
    }
    if (pid == 0) {
      client->SetParent(self, pid_file_->GetEntry());
      // The lock belongs to the open file shared with the parent: this
      // unlock releases the parent's lock too.
      pid_lock_.reset();
      pid_file_.reset();
      // Cleared before the handlers are reset, so a signal arriving in between cannot write into
      // the pipe shared with the parent.
      signal_fd_ = -1;
      ::close(self_pipe[0]);
      ::close(self_pipe[1]);
      for (int signal : {SIGCHLD, SIGTERM, SIGQUIT}) ::signal(signal, SIG_DFL);
      try {
        // The launcher's pipe is passed on only until a start has succeeded once. Should the entry
        // return or throw, status 2 keeps the parent from taking it for a clean end.
        entry_(args_, started_ ? nullptr : start_pipe, *client, restarted);
      } catch (...) {
      }
      ::_exit(2);
    }

    restarted = true;
    child_running_ = true;
    child_pid_ = pid;
    // The pid must be stored first, since ReapChildren recognises the big watchdog by it. A child
    // that is already dead is noticed here, and Monitoring then returns after one pass.
    ReapChildren();
    if (!child_running_) {
      SMALL_TRACE(Error) << "WatchdogBig " << pid << " has exited immediately after fork";
    } else {
      SMALL_TRACE(Debug) << "WatchdogBig " << pid << " forked";
    }

    ping_deadline_ = Now() + times_.ping_timeout;
    SMALL_TRACE(Info) << "Start monitoring";
    pipe->GetServer();  // closes this process's write end: the end of data shows
    Monitoring(*pipe);

    if (child_running_) {
      SMALL_TRACE(Info) << "Stop WatchdogBig";
      // Example: a silent child gets stopped and exits with 0, so ReapChildren sets shutdown_; it
      // was 0 here, so it is cleared again and a new cycle starts.
      const bool was_shutting_down = shutdown_;
      if (!unix_stop(child_pid_, times_.stop_grace, config_.KillByAbort,
                     [this] { ReapChildren(); }, times_.kill_probe_period)) {
        SMALL_TRACE(Error) << "WatchdogBig " << child_pid_ << " did not end after SIGKILL";
      }
      // Neither the big watchdog's clean exit nor a signal during the stop
      // ends the small watchdog.
      if (!was_shutting_down && shutdown_) shutdown_ = 0;
    }

    // started_ never goes back to false, so this concerns only a service that has not come up yet:
    // it is given up and reported to the launcher, while later failures lead to another cycle.
    if (!started_) {
      shutdown_ = 1;
      SMALL_TRACE(Error) << "Supervisor start failed";
      if (start_pipe) {
        try {
          const int report = kSmallStartFailed;
          start_pipe->GetClient()->Write(&report, sizeof report);
        } catch (const std::exception& e) {
          SMALL_TRACE(Debug) << "Start report not delivered: " << e.what();
        }
      }
    }
    client.reset();
    pipe.reset();
  } while (!shutdown_);
  // Cleared before the close, so a late signal cannot write to a closed or reused descriptor.
  signal_fd_ = -1;
  signal_read_ = -1;
  ::close(self_pipe[0]);
  ::close(self_pipe[1]);
}

// Returns when the child has ended, shutdown is requested or a restart is due; stopping a child
// that still runs is left to Cycles.
void WatchdogSmall::Monitoring(CommonFiles::Ipc::Pipe& pipe) {
  const int command_fd = pipe.GetServer()->GetFd();
  bool end_of_data = false;
  for (;;) {
    bool restart = false;
    // Once the writer is gone the command pipe would always be readable:
    // only the signals and the deadline are waited for then.
    struct pollfd fds[2] = {{end_of_data ? -1 : command_fd, POLLIN, 0},
                            {signal_read_, POLLIN, 0}};
    const long left = ping_deadline_ - Now();
    // With 5 s left poll waits 5000 ms; a deadline already passed gives 0, which still picks up a
    // waiting command.
    const int ready = ::poll(fds, 2, left <= 0 ? 0 : static_cast<int>(left) * 1000);
    if (ready > 0 && fds[1].revents != 0) {
      char drain[64];
      while (::read(signal_read_, drain, sizeof drain) > 0) {
      }
    }
    if (signalled_) {
      // Cleared before reaping: a SIGCHLD that arrives meanwhile sets it again and is handled in
      // the next pass.
      signalled_ = 0;
      ReapChildren();
    }
    if (ready > 0 && fds[0].revents != 0) {
      char byte = 0;
      // One command per pass; further bytes keep the pipe readable, so the next poll returns at
      // once.
      const ssize_t n = ::read(command_fd, &byte, 1);
      if (n == 1) {
        switch (byte) {
          case SmallCommand::kPing:
            ping_deadline_ = Now() + times_.ping_timeout;
            SMALL_TRACE(Debug) << "Receive Ping";
            break;
          case SmallCommand::kInitDone:
            ping_deadline_ = Now() + times_.ping_timeout;
            SMALL_TRACE(Info) << "Supervisor started";
            started_ = true;
            pid_lock_.reset();
            break;
          case SmallCommand::kRestart:
            SMALL_TRACE(Debug) << "Restart";
            restart = true;
            break;
          case SmallCommand::kExit:
            SMALL_TRACE(Debug) << "Exit";
            shutdown_ = 1;
            break;
          default:
            SMALL_TRACE(Debug) << "Unknown command '" << byte << "'";
        }
      } else if (n == 0) {
        // Not a reason to restart by itself: the child's exit or the ping deadline decides.
        end_of_data = true;
      }
    }
    // Checked after the read, so a ping picked up in this pass has already moved the deadline.
    if (!restart && Now() >= ping_deadline_) {
      SMALL_TRACE(Warning) << "Ping reading error: "
                           << (end_of_data ? "Zero bytes read from pipe" : "Pipe read timeout");
      restart = true;
    }
    if (!child_running_ || shutdown_ || restart) return;
  }
}

// Loops because several SIGCHLD may merge into one. WNOHANG makes it return when the remaining
// children are still running, and ECHILD when there are none.
void WatchdogSmall::ReapChildren() {
  for (;;) {
    int status = 0;
    SMALL_TRACE(Debug) << "OnSigchild: waitpid";
    const pid_t pid = ::waitpid(-1, &status, WNOHANG);
    if (pid < 0) {
      if (errno == EINTR) continue;
      if (errno != ECHILD) {
        SMALL_TRACE(Error) << "OnSigchild: waitpid error, errno = " << errno;
      }
      return;
    }
    if (pid == 0) return;
    if (WIFSIGNALED(status)) {
      SMALL_TRACE(Warning) << "OnSigchild: child " << pid << " abnormal terminated";
      SMALL_TRACE(Warning) << "child: unhandled singnal number " << WTERMSIG(status);
    } else if (WIFEXITED(status)) {
      SMALL_TRACE(Debug) << "OnSigchild: child " << pid << " exited normaly, return code "
                         << WEXITSTATUS(status);
    }
    if (pid != child_pid_) continue;
    child_running_ = false;
    SMALL_TRACE(Info) << "WatchdogBig finish detected";
    // Any other status, or death by a signal, only clears child_running_, which lets Cycles fork a
    // successor if the service had started.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      SMALL_TRACE(Info) << "WatchdogBig successfully finished, shutdown";
      shutdown_ = 1;
    }
  }
}

void WatchdogSmall::RemovePidFile() {
  // A second service started over this one may have written its own pid:
  // the file is its then.
  if (pid_file_ && pid_file_->GetPid() == ::getpid()) (void)pid_file_->Remove();
}

}  // namespace Supervisor
}  // namespace Loom
