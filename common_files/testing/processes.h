// Tests only: programs started, and the process tree as /proc shows it, for
// tests that start a service and look at what it became.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace CommonFiles {
namespace testing {

namespace processes_detail {

// The fields of /proc/<pid>/stat after the name: "pid (name) state ppid
// ...", where the name may hold blanks, never a ')'. Empty when there is no
// such process.
inline std::string StatAfterName(const std::filesystem::path& stat_file) {
  std::ifstream in(stat_file);
  std::stringstream text;
  text << in.rdbuf();
  const std::string stat = text.str();
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return std::string();
  return stat.substr(close + 2);
}

}  // namespace processes_detail

// What StartProgram sets up in the child before the program runs.
struct ProgramStart {
  // Each has its default, so a caller names only what it sets (GCC warns
  // of a designated initializer that leaves out a member without one).
  std::string out{};              // standard output into this file (made or emptied, 0600)
  std::string err{};              // standard error the same; either stays the caller's when empty
  std::optional<mode_t> umask{};  // the program's umask, else the caller's
};

// Starts the program `args[0]` with `args` as its arguments (args[0] its own
// name) and returns its pid, -1 when the fork fails; the caller reaps it.
// The child ends with 126 when a file of `start` cannot be opened, with 127
// when the program cannot be run. The arguments are laid out before the
// fork: a test with threads may call it.
inline pid_t StartProgram(const std::vector<std::string>& args, const ProgramStart& start = {}) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (start.umask) ::umask(*start.umask);
  const auto redirect = [](const std::string& file, int to) {
    if (file.empty()) return;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::dup2(fd, to) < 0) ::_exit(126);
  };
  redirect(start.out, 1);
  redirect(start.err, 2);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// The processes whose parent is `parent`, in /proc's order.
inline std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::istringstream rest(processes_detail::StatAfterName(entry.path() / "stat"));
    char state = 0;
    pid_t ppid = 0;
    if (rest >> state >> ppid && ppid == parent) children.push_back(std::stoi(name));
  }
  return children;
}

// The state letter /proc shows for `pid` ('R', 'S', 'T' stopped, 'Z' ended
// and not yet reaped, ...), 0 when there is no such process.
inline char ProcessState(pid_t pid) {
  const std::string rest =
      processes_detail::StatAfterName("/proc/" + std::to_string(pid) + "/stat");
  return rest.empty() ? 0 : rest[0];
}

// `root` and every process below it, parents before their children.
inline std::vector<pid_t> TreeOf(pid_t root) {
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i)
    for (pid_t child : ChildrenOf(tree[i])) tree.push_back(child);
  return tree;
}

// Whether process `pid` (any process, not only a child) has ended, or ends
// within `limit`: waits on its pid descriptor, without polling. A child that
// ended counts as ended before it is reaped.
inline bool EndsWithin(pid_t pid, std::chrono::milliseconds limit) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return errno == ESRCH;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int ready = 0;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ended{fd, POLLIN, 0};
    ready = ::poll(&ended, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready >= 0 || errno != EINTR) break;
  }
  ::close(fd);
  return ready > 0;
}

// Reaps child `pid` into `status` once it ends, if it does within `limit`.
inline bool ReapWithin(pid_t pid, int& status, std::chrono::milliseconds limit) {
  return EndsWithin(pid, limit) && ::waitpid(pid, &status, 0) == pid;
}

}  // namespace testing
}  // namespace CommonFiles
