/*
 * Turns the bytes of a task's start report into one call of a success or failure action. The poll
 * loop asks TaskCommFd for its descriptor, handler and remaining time, and calls the handler when
 * data arrive or time runs out. The handler reads one status through Task, then either reports the
 * outcome or asks to be polled again. Descriptor and handler share the same Task, and the deadline
 * lives in the handler.
 */
#include "supervisor/src/supervisor/watchdog/task_comm.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "Loom/task/env_names.h"
#include "libnet/loop_clock.h"
#include "libnet/poll_loop.h"
#include "spoor/trace.h"
#include "supervisor/src/supervisor/loggers.h"

namespace Loom {
namespace Task {
namespace Comm {

Task::Task(std::shared_ptr<CommonFiles::Ipc::Pipe> pipe) : pipe_(std::move(pipe)) {}

int Task::GetFd() {
  if (fd_ < 0) {
    fd_ = pipe_->GetServer()->GetFd();
    const int flags = ::fcntl(fd_, F_GETFL);
    // The flag is added to the existing ones. Without it, a read with no data ready would stall
    // the loop's thread.
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  }
  return fd_;
}

InitStatus::Type Task::GetTaskInitStatus() {
  char byte = 0;
  ssize_t n;
  do {
    n = ::read(GetFd(), &byte, 1);
  } while (n < 0 && errno == EINTR);
  // Must precede the next check, which would take an empty but open pipe for a failed start.
  if (n < 0 && errno == EAGAIN) return InitStatus::None;
  if (n != 1) return InitStatus::Failed;  // end of data or a read error
  switch (byte) {
    case kInitSucceeded:
      return InitStatus::Started;
    case kInitProgress:
      return InitStatus::Progress;
    case '\r':
    case '\n':
      return InitStatus::None;
    default:
      return InitStatus::Failed;
  }
}

}  // namespace Comm
}  // namespace Task

namespace Supervisor {

// Holds the manager weakly, so a pending start doesn't keep the loop's manager alive.
class TaskCommFd::CommHandler : public Net::IHandler {
 public:
  CommHandler(std::weak_ptr<Net::Manager> manager, std::shared_ptr<Task::Comm::Task> task,
              SuccessAction success, FailureAction failure, int start_timeout)
      : manager_(std::move(manager)),
        task_(std::move(task)),
        success_(std::move(success)),
        failure_(std::move(failure)),
        timeout_(start_timeout < 1 ? 1 : start_timeout) {
    // Needs `timeout_` already set; the first deadline therefore counts from construction.
    Restart();
  }

  bool busy(std::weak_ptr<Net::Fd>) const override { return false; }
  void shutdown(std::weak_ptr<Net::Fd>) override {}

  // Handles one byte per call. For "PI" the first call restarts the deadline and polls again, and
  // the second reports success. The final outcomes don't ask for another poll.
  void poll_in(std::weak_ptr<Net::Fd> fd) override {
    switch (task_->GetTaskInitStatus()) {
      case Task::Comm::InitStatus::Progress:
        SPOOR_TRACE(spoor::Category<logger_watchdog_big>, spoor::TraceLevel::Debug)
            << "Process Progress, reset start timeout";
        Restart();
        return Again(fd);
      case Task::Comm::InitStatus::None:
        // Checked here as well, since a stream of line ends keeps the descriptor readable. With a
        // time-out of 5 set at 100, a line end at 104 waits on and one at 105 fails.
        if (Net::LoopClock::Now() >= deadline_) return failure_("Task starting timeout");
        return Again(fd);
      case Task::Comm::InitStatus::Failed:
        return failure_("Task startig failed");
      case Task::Comm::InitStatus::Started:
        return success_();
    }
  }
  void poll_out(std::weak_ptr<Net::Fd>) override {
    throw std::runtime_error("poll_out() on TaskCommFd");
  }
  void poll_in_timeout(std::weak_ptr<Net::Fd>) override { failure_("Task starting timeout"); }
  void poll_out_timeout(std::weak_ptr<Net::Fd>) override {
    throw std::runtime_error("poll_out_timeout() on TaskCommFd");
  }

  // With a deadline of 105 this gives 3 at 102, and 1 at 105 or later, never zero or a negative
  // number.
  int Remaining() const {
    const long left = deadline_ - Net::LoopClock::Now();
    return left < 1 ? 1 : static_cast<int>(left);
  }

 private:
  void Restart() { deadline_ = Net::LoopClock::Now() + timeout_; }
  void Again(std::weak_ptr<Net::Fd> fd) {
    if (auto manager = manager_.lock()) manager->SetPoll(fd, Net::PollMask::Read);
  }

  std::weak_ptr<Net::Manager> manager_;
  std::shared_ptr<Task::Comm::Task> task_;
  SuccessAction success_;
  FailureAction failure_;
  int timeout_;
  long deadline_ = 0;
};

// `task_` is declared before `handler_`, so it takes its copy before the argument is moved into
// the handler.
TaskCommFd::TaskCommFd(std::weak_ptr<Net::Manager> manager,
                       std::shared_ptr<Task::Comm::Task> task, SuccessAction success,
                       FailureAction failure, int start_timeout)
    : task_(task),
      handler_(std::make_shared<CommHandler>(std::move(manager), std::move(task),
                                             std::move(success), std::move(failure),
                                             start_timeout)) {}

Net::HandlerP TaskCommFd::get_handler() { return handler_; }

void TaskCommFd::set_handler(Net::HandlerP) {
  throw std::runtime_error("set_handler() is not supported");
}

int TaskCommFd::get_read_timeout() { return handler_->Remaining(); }

int TaskCommFd::get_fd() { return task_->GetFd(); }

}  // namespace Supervisor
}  // namespace Loom
