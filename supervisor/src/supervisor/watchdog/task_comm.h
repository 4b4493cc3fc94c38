// The big watchdog's end of a task process's start-report pipe, watched by
// the poll loop while the task starts.
//
// The task process writes single status bytes on the descriptor named by
// SV_COMM_FD (Loom/task/env_names.h):
//   'I'           started                         -> the success action
//   'P'           still starting                  -> the start time-out begins again
//   'F'           failed                          -> the failure action
//   CR, LF        skipped                         -> wait for the next byte
//   anything else, end of data, read error        -> the failure action
// No byte within the start time-out of the registration or of the last 'P'
// is a failure too. Line ends never extend that time: the wait after one is
// bounded by the same deadline.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common_files/ipc/pipe.h"
#include "libnet/poll_interfaces.h"

namespace Net {
class Manager;
}

namespace Loom {
namespace Task {
namespace Comm {

// The status codes of the start report.
struct InitStatus {
  enum Type {
    None = 0,      // a line end, or nothing readable yet: keep waiting
    Started = 1,
    Progress = 2,
    Failed = 3,
  };
};

// Holds the comm pipe on the big watchdog's side.
class Task {
 public:
  explicit Task(std::shared_ptr<CommonFiles::Ipc::Pipe> pipe);

  // The read end (non-blocking). The first call closes this process's copy
  // of the write end, so that the end of data shows once the task's copies
  // are gone. Throws "Cannot connect to closed pipe".
  int GetFd();
  // Reads one byte, never waiting, and returns its code.
  InitStatus::Type GetTaskInitStatus();

 private:
  std::shared_ptr<CommonFiles::Ipc::Pipe> pipe_;
  int fd_ = -1;
};

}  // namespace Comm
}  // namespace Task

namespace Supervisor {

class TaskCommFd : public Net::Fd {
 public:
  typedef std::function<void()> SuccessAction;
  typedef std::function<void(const std::string& reason)> FailureAction;

  // Reports through exactly one of the two actions, called on the loop's
  // thread; the descriptor is then dropped by the loop. `start_timeout` in
  // seconds (below 1: one second).
  TaskCommFd(std::weak_ptr<Net::Manager> manager, std::shared_ptr<Task::Comm::Task> task,
             SuccessAction success, FailureAction failure, int start_timeout);

  Net::HandlerP get_handler() override;
  // Throws std::runtime_error "set_handler() is not supported".
  void set_handler(Net::HandlerP handler) override;
  // What is left of the start time-out (at least one second).
  int get_read_timeout() override;
  int get_write_timeout() override { return -1; }
  int get_fd() override;

  class CommHandler;

 private:
  std::shared_ptr<Task::Comm::Task> task_;
  std::shared_ptr<CommHandler> handler_;
};

}  // namespace Supervisor
}  // namespace Loom
