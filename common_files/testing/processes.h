// Tests only: the process tree as /proc shows it, for tests that start a
// service and look at what it became.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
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

}  // namespace testing
}  // namespace CommonFiles
