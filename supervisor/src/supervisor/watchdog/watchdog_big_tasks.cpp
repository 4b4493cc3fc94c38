// The big watchdog's task processes: fork and exec on the main supervisor's
// request, the start report on the comm pipe, stops, and the reaping pass.
//
// Every task process gets exactly one TaskStarted and, when that reported
// success, exactly one TaskFinished, as long as a main supervisor runs.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>
#include <vector>

#include "Loom/task/env_names.h"
#include "common_files/conv.h"
#include "common_files/ipc/process.h"
#include "libnet/poll_loop.h"
#include "spoor/trace.h"
#include "supervisor/src/supervisor/loggers.h"
#include "supervisor/src/supervisor/protocol/watchdog_messages.h"
#include "supervisor/src/supervisor/watchdog/task_comm.h"
#include "supervisor/src/supervisor/watchdog/watchdog_big.h"

namespace Loom {
namespace Supervisor {

#define WD_TRACE(level) SPOOR_TRACE(spoor::Category<logger_watchdog_big>, spoor::TraceLevel::level)

namespace {

using Protocol::ErrorType;

// Sent when the comm pipe reports the failure; kStartingFailed is sent when the process is reaped
// with a bad end before its start report.
const wchar_t* const kStartFailed = kTaskStartFailed;
const wchar_t* const kStartingFailed = kTaskStartingFailed;
// Covers a non-zero exit status as well as an end by signal.
const wchar_t kAbnormal[] = L"Task abnormal terminated";
const wchar_t kNotFound[] = L"Task is not found";

}  // namespace

// The child waits on `sync` until the parent has entered it in tasks_ and begun to watch its comm
// pipe, and only then goes on to exec.
void WatchdogBig::StartTask(const Settings::WatchdogStartTaskData& data) {
  auto comm = std::make_shared<CommonFiles::Ipc::Pipe>();
  CommonFiles::Ipc::Pipe sync;
  const long long id = data.taskProcessId;
  WD_TRACE(Debug) << "StartTask task_process_id=" << id;

  pid_t pid = 0;
  const pid_t self = ::getpid();
  try {
    CommonFiles::Ipc::unix_fork();
  } catch (int child) {
    pid = child;
  } catch (const std::exception& e) {
    // A failed fork is answered as well, so the main supervisor is not left waiting for a
    // TaskStarted.
    SendTaskStartedResult(id, Settings::CommandError(ErrorType::Unknown,
                                                     CommonFiles::conv::ConvertStringW()(e.what())));
    return;
  }
  if (pid == 0) {
    EndWithParent(self);  // survives the exec
    RunTaskChild(data, *comm, sync);
  }

  WD_TRACE(Info) << "forked, pid = " << pid;
  task_type_t task(id);
  task.start_begin(Now());
  tasks_.insert_or_assign(pid, task);

  // The callbacks carry the task's id and not its pid: the process may be reaped, and its pid used
  // again, before the report is read.
  auto fd = std::make_shared<TaskCommFd>(
      manager_, std::make_shared<Task::Comm::Task>(comm),
      [this, id] { OnTaskStartSuccess(id); },
      [this, id](const std::string& reason) { OnTaskStartFailed(id, reason); },
      config_.StartProcessTimeout);
  manager_->SetPoll(fd, Net::PollMask::Read);

  try {
    // The child does not look at the value; only the byte's arrival counts.
    const char go = 'S';
    sync.GetClient()->Write(&go, 1);
  } catch (const std::exception&) {
    // The child's read fails and it ends; the reaping pass reports it.
    WD_TRACE(Debug) << "Start sync failed, pid = " << pid;
  }
}

void WatchdogBig::RunTaskChild(const Settings::WatchdogStartTaskData& data,
                               CommonFiles::Ipc::Pipe& comm, CommonFiles::Ipc::Pipe& sync) {
  // The inherited handlers stay installed until the exec. With a null pointer they do nothing,
  // where otherwise they would wake the parent's loop.
  unix_signals_ = nullptr;
  try {
    WD_TRACE(Debug) << "Waiting for start sync";
    char go = 0;
    sync.GetServer()->Read(&go, 1);
    WD_TRACE(Debug) << "Done";

    // Everything else this process holds is close-on-exec.
    if (start_pipe_) {
      start_pipe_->Close();
      start_pipe_.reset();
    }
    small_client_.Close();

    const CommonFiles::conv::ConvertWString narrow;
    std::vector<std::string> arguments;
    for (const std::wstring& argument : data.commandLine) arguments.push_back(narrow(argument));
    std::vector<std::string> environment;
    for (const std::wstring& entry : data.environment) environment.push_back(narrow(entry));
    const int report_fd = comm.GetClient()->GetFd();
    // The report descriptor has to survive the exec, and the task learns its number from the
    // environment: descriptor 7 is passed as the SV_COMM_FD name followed by "=7".
    CommonFiles::Ipc::KeepAcrossExec(report_fd);
    environment.push_back(std::string(Task::SV_COMM_FD) + "=" + std::to_string(report_fd));

    // If the exec fails, the child ends with status 1, which the reaping pass counts as an unclean
    // end.
    CommonFiles::Ipc::unix_exec(narrow(data.path), arguments, environment);
  } catch (const std::exception& e) {
    WD_TRACE(Fatal) << "Cannot exec, error = " << e.what();
  } catch (...) {
  }
  ::_exit(1);
}

void WatchdogBig::OnTaskStartSuccess(long long id) {
  // ended_starting_ is searched first, because a process that has already been reaped is no longer
  // in tasks_. An id found in neither has had its failure reported or belongs to an earlier cycle.
  auto ended = ended_starting_.find(id);
  task_type_t* task = ended != ended_starting_.end() ? &ended->second : nullptr;
  if (!task)
    for (auto& [pid, entry] : tasks_)
      if (entry == id) task = &entry;
  if (!task) {
    WD_TRACE(Debug) << "task_process_id=" << id << " is not found in the running tasks queue";
    return;
  }
  WD_TRACE(Debug) << "task_process_id=" << id << " successfully started";
  task->start_finish();
  SendTaskStartedResult(id, Settings::CommandError(ErrorType::Ok));
  // The process had exited with status 0 before its report was read, so TaskFinished follows at
  // once, after TaskStarted and never before it.
  if (ended != ended_starting_.end()) {
    WD_TRACE(Debug) << "task_process_id=" << id << " send delayed stop event";
    SendTaskFinishedResult(id, ended->second.result);
    ended_starting_.erase(ended);
  }
}

void WatchdogBig::OnTaskStartFailed(long long id, const std::string& reason) {
  auto ended = ended_starting_.find(id);
  // The process ended with status 0 but its start did not succeed: it gets a failed TaskStarted
  // and no TaskFinished.
  if (ended != ended_starting_.end()) {
    WD_TRACE(Debug) << "task_process_id=" << id << " start failed, kill it";
    SendTaskStartedResult(id, Settings::CommandError(ErrorType::Unknown, kStartFailed));
    ended_starting_.erase(ended);
    return;
  }
  for (auto& [pid, task] : tasks_) {
    if (!(task == id)) continue;
    WD_TRACE(Debug) << "task_process_id=" << id << " start failed, kill it (" << reason << ")";
    task.start_finish();
    SendTaskStartedResult(id, Settings::CommandError(ErrorType::Unknown, kStartFailed));
    // Still alive (reaped entries are gone): it leaves when it is reaped, and
    // nothing more is reported.
    ::kill(pid, KillSignal());
    // Sets `stopped`, and start_finish has cleared `starting`; with both, ChildFinished reaps the
    // process without sending a second report.
    task.stop_finish();
    return;
  }
}

void WatchdogBig::StopTask(long long id) {
  WD_TRACE(Debug) << "StopTask task_process_id=" << id;
  for (auto& [pid, task] : tasks_) {
    if (!(task == id)) continue;
    // The time noted here is what CheckHung measures from if SIGTERM has no effect.
    task.stop_begin(Now());
    ::kill(pid, SIGTERM);
    return;
  }
  // Ended while starting: its end follows its start report.
  if (ended_starting_.count(id)) return;
  // An unknown id still gets an answer, so the main supervisor does not wait for an end that will
  // not come.
  SendTaskFinishedResult(id, Settings::CommandError(ErrorType::TaskProcessNotFound, kNotFound));
}

void WatchdogBig::CheckHung(pid_t pid, task_type_t& task) {
  if (!task.StopProgress()) return;
  // With a timeout of 30, a stop begun at second 100 is still left alone at 130 and killed on the
  // first tick after that. The signal is repeated on later ticks until the process is reaped.
  if (Now() - task.stop_begin_time <= config_.StopProcessTimeout) return;
  WD_TRACE(Info) << "Termination task_process_id=" << task.id << " timeout, kill task";
  ::kill(pid, KillSignal());
}

void WatchdogBig::ChildFinished() {
  // Several ended children can share one SIGCHLD, so the pass goes on until waitpid finds no more.
  for (;;) {
    int status = 0;
    // Any child: a task process that left the process group (setsid) is
    // still ours to reap.
    const pid_t pid = ::waitpid(-1, &status, WNOHANG);
    // 0 means that children remain but none has ended; ECHILD below means that there are none
    // left.
    if (pid == 0) return;
    if (pid < 0) {
      if (errno == ECHILD) return;
      if (errno == EAGAIN || errno == EINTR) continue;
      WD_TRACE(Error) << "WatchdogBig::State: waitpid error = " << errno;
      return;
    }
    const bool exited = WIFEXITED(status);
    if (!exited) {
      WD_TRACE(Warning) << "WatchdogBig::State: child " << pid << " abnormal exited";
      if (WIFSIGNALED(status)) {
        WD_TRACE(Warning) << "WatchdogBig::State: unhandled signal number " << WTERMSIG(status);
      }
    } else {
      WD_TRACE(Info) << "WatchdogBig::State: child " << pid << " exited normally, return code "
                     << WEXITSTATUS(status);
    }
    const bool clean = exited && WEXITSTATUS(status) == 0;

    if (pid == main_pid_) {
      WD_TRACE(Warning) << "Main supervisor has been stopped";
      CycleEnds(exited ? "exited with status " + std::to_string(WEXITSTATUS(status))
                       : "was killed by signal " + std::to_string(WTERMSIG(status)));
      // Stop must come before stopping_ is set, or it would do nothing and the loop would run on.
      // A clean exit sets stopping_, so no new main supervisor follows.
      Stop();
      main_pid_ = 0;
      if (clean) stopping_ = true;
      continue;
    }

    auto found = tasks_.find(pid);
    if (found == tasks_.end()) {
      WD_TRACE(Warning) << "Unknown task has been stopped";
      continue;
    }
    // Copied, because the erase on the next line destroys the entry.
    task_type_t task = found->second;
    tasks_.erase(found);  // the pid is free from now on
    const Settings::CommandError result =
        clean ? Settings::CommandError(ErrorType::Ok)
              : Settings::CommandError(ErrorType::Unknown, kAbnormal);

    // Once the main supervisor has been reaped nobody is left to receive a report, so tasks
    // stopped after it are only removed.
    if (main_pid_ == 0) continue;
    if (!task.StartProgress()) {
      // `stopped` is set when OnTaskStartFailed has already reported this task.
      if (!task.stopped) SendTaskFinishedResult(task.id, result);
    } else if (clean) {
      task.result = result;
      task.stop_finish();
      // Exit status 0 does not prove that the start succeeded, so the result waits until
      // OnTaskStartSuccess or OnTaskStartFailed decides.
      ended_starting_.insert_or_assign(task.id, task);
    } else {
      SendTaskStartedResult(task.id,
                            Settings::CommandError(ErrorType::Unknown, kStartingFailed));
    }
  }
}

}  // namespace Supervisor
}  // namespace Loom
