#include "supervisor/src/supervisor/process/unix_utils.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common_files/exception.h"
#include "common_files/folder.h"
#include "supervisor/src/supervisor/process/pid_file.h"

namespace Loom {
namespace Supervisor {

void unix_socketpair(int fds[2]) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    throw CommonFiles::SystemException("socketpair failed", errno);
}

void set_sigaction(const int* signals, int count, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_NOCLDSTOP;
  for (int i = 0; i < count; ++i)
    if (::sigaction(signals[i], &action, nullptr) != 0)
      throw CommonFiles::SystemException("sigaction failed", errno);
}

namespace {
bool Exists(pid_t pid) { return ::kill(pid, 0) == 0; }
}  // namespace

bool unix_stop(pid_t pid, unsigned grace_seconds, bool kill_by_abort,
               const std::function<void()>& between_waits, unsigned probe_period_seconds,
               unsigned kill_probes) {
  ::kill(pid, SIGTERM);
  // The grace is slept a second at a time, each slice followed by the
  // callback and a probe: the SIGCHLD that should cut a long sleep short may
  // arrive before the sleep begins, and would then be lost for the whole
  // grace.
  for (unsigned left = grace_seconds; left > 0;) {
    const unsigned slice = left < 1 ? left : 1;
    const unsigned unslept = ::sleep(slice);
    left -= slice - unslept;
    if (between_waits) between_waits();
    if (!Exists(pid)) return true;
  }
  if (!Exists(pid)) return true;
  ::kill(pid, kill_by_abort ? SIGABRT : SIGKILL);
  for (unsigned probe = 0; probe < kill_probes; ++probe) {
    ::sleep(probe_period_seconds);
    if (between_waits) between_waits();
    if (!Exists(pid)) return true;
  }
  return false;
}

namespace {

int PidOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool PidSignal(int pidfd, int signal) {
  return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

// Whether the process of `pidfd` ends within `limit` (0: has ended).
bool EndsWithin(int pidfd, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ended{pidfd, POLLIN, 0};
    const int ready = ::poll(&ended, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace

ProgramStop StopProgramProcess(pid_t pid, const std::string& program,
                               std::chrono::milliseconds wait, std::chrono::milliseconds grace,
                               std::chrono::milliseconds kill_deadline) {
  if (pid <= 0) return ProgramStop::NotRunning;
  const int pidfd = PidOpen(pid);
  if (pidfd < 0) return ProgramStop::NotRunning;
  // Read after the descriptor holds the process; if that process has ended
  // since, the pid may name another one already, whose program was read.
  const std::string running = ExecutableOf(pid);
  ProgramStop outcome;
  char real[PATH_MAX];
  if (EndsWithin(pidfd, std::chrono::milliseconds(0))) {
    outcome = ProgramStop::NotRunning;
  } else if (running.empty() || !::realpath(program.c_str(), real) || running != real) {
    outcome = ProgramStop::NotTheProgram;
  } else if (EndsWithin(pidfd, wait)) {
    outcome = ProgramStop::Stopped;
  } else if (!PidSignal(pidfd, SIGTERM)) {
    outcome = errno == ESRCH ? ProgramStop::Stopped : ProgramStop::StillRunning;
  } else if (EndsWithin(pidfd, grace)) {
    outcome = ProgramStop::Stopped;
  } else {
    PidSignal(pidfd, SIGKILL);
    outcome = EndsWithin(pidfd, kill_deadline) ? ProgramStop::Stopped : ProgramStop::StillRunning;
  }
  ::close(pidfd);
  return outcome;
}

namespace {

// The parent of process `pid` as /proc shows it, -1 when there is none.
pid_t ParentOf(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const CommonFiles::Descriptor fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd) return -1;
  char text[512];
  const ssize_t got = ::read(fd.get(), text, sizeof text - 1);
  if (got <= 0) return -1;
  text[got] = '\0';
  // "pid (name) state ppid ...": the name may hold anything but the last ')'.
  const char* close = std::strrchr(text, ')');
  if (close == nullptr) return -1;
  char state = 0;
  int parent = -1;
  if (std::sscanf(close + 1, " %c %d", &state, &parent) != 2) return -1;
  return parent;
}

// The processes whose parent is `parent`, as /proc lists them now.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || pid <= 0) continue;
    if (ParentOf(static_cast<pid_t>(pid)) == parent) children.push_back(static_cast<pid_t>(pid));
  }
  ::closedir(proc);
  return children;
}

// The processes of a tree, each held by its pid descriptor.
class Tree {
 public:
  // Holds `root`; false when it cannot be held (it has ended).
  bool Hold(pid_t root) {
    CommonFiles::Descriptor fd(PidOpen(root));
    if (!fd) return false;
    members_.push_back({root, std::move(fd)});
    return true;
  }
  // Holds the children of the members still running that are not held yet,
  // and their children in turn; each new one gets `signal` (0: none).
  void Grow(int signal) {
    for (std::size_t i = 0; i < members_.size(); ++i) {
      if (Ended(members_[i])) continue;
      const pid_t parent = members_[i].pid;
      for (pid_t child : ChildrenOf(parent)) {
        if (Held(child)) continue;
        CommonFiles::Descriptor fd(PidOpen(child));
        // Held now; still the child of the parent held (which has not ended,
        // so its pid is not free): the very process found.
        if (!fd || ParentOf(child) != parent || Ended(members_[i])) continue;
        if (EndsWithin(fd.get(), {})) continue;  // ended already, not reaped yet
        members_.push_back({child, std::move(fd)});
        if (signal != 0) PidSignal(members_.back().fd.get(), signal);
      }
    }
  }
  void SignalAll(int signal) {
    for (const Member& member : members_)
      if (!Ended(member)) PidSignal(member.fd.get(), signal);
  }
  bool AllEnded() const {
    for (const Member& member : members_)
      if (!Ended(member)) return false;
    return true;
  }
  // Waits until every member has ended or `until` has passed, looking for new
  // members (given `signal`) every slice. True when all have ended; false
  // also once `cancel` is raised.
  bool WaitEnded(std::chrono::steady_clock::time_point until, int signal,
                 const std::atomic<bool>* cancel) {
    constexpr std::chrono::milliseconds kSlice{50};
    for (;;) {
      Grow(signal);
      if (AllEnded()) return true;
      const auto now = std::chrono::steady_clock::now();
      if (now >= until || (cancel != nullptr && cancel->load())) return false;
      std::vector<pollfd> waiting;
      for (const Member& member : members_)
        if (!Ended(member)) waiting.push_back({member.fd.get(), POLLIN, 0});
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
      const int limit = static_cast<int>(std::min(left, kSlice).count()) + 1;
      (void)::poll(waiting.data(), waiting.size(), limit);
    }
  }

 private:
  struct Member {
    pid_t pid;
    CommonFiles::Descriptor fd;
  };
  static bool Ended(const Member& member) { return EndsWithin(member.fd.get(), {}); }
  bool Held(pid_t pid) const {
    for (const Member& member : members_)
      if (member.pid == pid && !Ended(member)) return true;
    return false;
  }
  std::vector<Member> members_;
};

}  // namespace

ProgramStop StopProgramTree(pid_t pid, const std::string& program, std::chrono::milliseconds wait,
                            std::chrono::milliseconds grace,
                            std::chrono::milliseconds kill_deadline,
                            const std::atomic<bool>* cancel) {
  if (pid <= 0) return ProgramStop::NotRunning;
  Tree tree;
  if (!tree.Hold(pid)) return ProgramStop::NotRunning;
  // Read once the descriptor holds the process (see StopProgramProcess).
  const std::string running = ExecutableOf(pid);
  char real[PATH_MAX];
  if (tree.AllEnded()) return ProgramStop::NotRunning;
  if (running.empty() || !::realpath(program.c_str(), real) || running != real)
    return ProgramStop::NotTheProgram;
  using Clock = std::chrono::steady_clock;
  const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
  if (tree.WaitEnded(Clock::now() + wait, 0, cancel)) return ProgramStop::Stopped;
  if (cancelled()) return ProgramStop::Interrupted;
  tree.SignalAll(SIGTERM);
  if (tree.WaitEnded(Clock::now() + grace, SIGTERM, cancel)) return ProgramStop::Stopped;
  if (cancelled()) return ProgramStop::Interrupted;
  tree.SignalAll(SIGKILL);
  if (tree.WaitEnded(Clock::now() + kill_deadline, SIGKILL, cancel)) return ProgramStop::Stopped;
  return cancelled() ? ProgramStop::Interrupted : ProgramStop::StillRunning;
}

void null_func() {}

}  // namespace Supervisor
}  // namespace Loom
