// The big watchdog's side of the one-byte command pipe to the small
// watchdog, and the start-up argument record the watchdogs pass along.
//
// Bytes on the command pipe (read one at a time by the small watchdog):
//   'P' (0x50)  ping, every few seconds; a big watchdog silent for 60 s is replaced
//   'I' (0x49)  once: the main supervisor reported a successful start
//   'R' (0x52)  restart the big watchdog      (no writer in the system)
//   'E' (0x45)  end the small watchdog         (no writer in the system)
#pragma once

#include <memory>
#include <string>

#include <sys/types.h>

#include "common_files/ipc/pipe.h"
#include "supervisor/src/supervisor/process/service_folder.h"

namespace Loom {
namespace Supervisor {

// Built empty by main and handed down to every watchdog; nothing reads it.
struct Args {
  std::string first;
  std::string second;
  Args() = default;
  ~Args() = default;
};

namespace SmallCommand {
inline constexpr char kPing = 'P';
inline constexpr char kInitDone = 'I';
inline constexpr char kRestart = 'R';
inline constexpr char kExit = 'E';
}  // namespace SmallCommand

class WatchdogSmallClient {
 public:
  // `pipe` may be empty: every operation then does nothing.
  WatchdogSmallClient(std::shared_ptr<CommonFiles::Ipc::Pipe> pipe, const Args& args);

  // Writes 'P', waiting at most the ping time-out (10 s) for room in the
  // pipe. Throws what PipeClient::TryWrite throws (a full pipe, a reader
  // gone).
  void Ping();
  // Writes 'I' without a time limit. Throws "Cannot write to pipe".
  void InitDone();
  // Writes any command byte, bounded like Ping.
  void SendCommand(char command);
  // Closes both ends held in this process and drops the pipe; the children
  // of the big watchdog call it so that they do not keep the pipe open.
  void Close();

  // The small watchdog that forked this big watchdog and its pid file: a
  // big watchdog whose parent is gone ends its tree and removes the file.
  // Set by the small watchdog in the child before the big watchdog runs.
  void SetParent(pid_t parent, FolderEntry pid_file) {
    parent_ = parent;
    parent_pid_file_ = std::move(pid_file);
  }
  pid_t Parent() const { return parent_; }
  const FolderEntry& ParentPidFile() const { return parent_pid_file_; }

 private:
  std::shared_ptr<CommonFiles::Ipc::Pipe> pipe_;
  pid_t parent_ = 0;  // none: nobody is watched
  FolderEntry parent_pid_file_;
  int ping_timeout_ = 10;
  bool enabled_ = true;
};

}  // namespace Supervisor
}  // namespace Loom
