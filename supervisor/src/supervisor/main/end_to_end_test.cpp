// The whole tree over real processes: halvgard-supervisor started from its
// files in a temporary folder (as an installation would lay them out), the
// stand-in product registered and started through the control commands and
// run as its business-logic process, the control tool's road to it (the
// application information file, the supervisor's configuration,
// GetBLAddress), a killed business logic brought back, and the Stop command
// ending everything.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <random>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Loom/supervisor_client/supervisor_commands_sync.h"
#include "Loom/supervisor_protocol/sv_types.h"
#include "admin_tools/console_plugin/testing/seams.h"
#include "admin_tools/console_plugin/transp_utils.h"
#include "bl_iface/settings_manager_proxy.h"
#include "common_files/exception.h"
#include "common_files/testing/bounded_wait.h"
#include "common_files/testing/processes.h"
#include "common_files/testing/temp_folder.h"
#include "libnet/sync_transport.h"
#include "supervisor/src/supervisor/watchdog/testing/main_standin.h"

namespace Loom {
namespace Supervisor {
namespace {

namespace S = Settings;
using Protocol::ErrorType;

// Fails the test, naming what it waited for, when 30 s pass first.
void WaitFor(const std::string& what, const std::function<bool()>& pred) {
  CommonFiles::testing::PollUntil(pred, what);
}

// As WaitFor, but a wait that runs out is answered with what it waited for
// instead of thrown, so that the caller can still show what it saw.
std::string TimedOut(const std::string& what, const std::function<bool()>& pred) {
  try {
    WaitFor(what, pred);
    return {};
  } catch (const CommonFiles::testing::WaitTimedOut& timed_out) {
    return timed_out.what();
  }
}

std::string TailOf(const std::filesystem::path& path, std::streamoff bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  in.seekg(size > bytes ? size - bytes : 0);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the program `args[0]` to its end (standard output and error into the
// files `start` names) and returns its exit status, -1 when a signal ended it.
int RunProgram(const std::vector<std::string>& args,
               const CommonFiles::testing::ProgramStart& start = {}) {
  const pid_t pid = CommonFiles::testing::StartProgram(args, start);
  int status = -1;
  WaitFor(args[0], [&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ParentOf(int pid) {
  const std::string stat = testing::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  int parent = -1;
  char state = 0;
  std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent);
  return parent;
}

// The processes whose executable is `exe`, each with its parent.
std::vector<std::pair<int, int>> ProcessesOf(const std::string& exe) {
  std::vector<std::pair<int, int>> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    const auto target = std::filesystem::read_symlink(entry.path() / "exe", error);
    if (error || target != std::filesystem::path(exe)) continue;
    const int pid = std::stoi(name);
    const int parent = ParentOf(pid);
    // A zombie's exe link is gone; a process that ended meanwhile has no parent.
    if (parent > 0) found.emplace_back(pid, parent);
  }
  return found;
}

// "ok", or what PRAGMA integrity_check reports.
std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 10000);
    result.clear();
    char* error = nullptr;
    sqlite3_exec(
        db, "PRAGMA integrity_check;",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) += values[0] ? values[0] : "NULL";
          return 0;
        },
        &result, &error);
    if (error) {
      result = error;
      sqlite3_free(error);
    }
  }
  sqlite3_close(db);
  return result;
}

class SupervisorEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

  SupervisorEndToEnd() {
    const std::string user = ::getpwuid(::getuid())->pw_name;
    const std::string group = ::getgrgid(::getgid())->gr_name;
    // The supervisor reads [supervisor] conf, the control tool [bvfw] conf.
    std::ofstream(tmp / "1415") << "[supervisor]\nconf=" << conf << "\n[bvfw]\nconf=" << conf
                                << "\n[paths]\nrun=" << (tmp / "run") << "\n[credentials]\nuser="
                                << user << "\ngroup=" << group << "\n";
    std::ofstream(conf) << "ListenAddress=" << (tmp / "sv.sock")
                        << "\nPathToStorage=" << (tmp / "registry.db")
                        << "\nTraceFileName=" << (tmp / "trace") << "\nTraceLevel=Debug\nTempFolder="
                        << tmp.path() << "\nPidFile=" << (tmp / "supervisor.pid")
                        << "\nStartProcessTimeout=20\nStopProcessTimeout=5\n";
    transp_utils_testing::SetAppInfoFile(tmp / "1415");
  }
  ~SupervisorEndToEnd() override {
    transp_utils_testing::SetAppInfoFile("");
    const std::string pid = testing::ReadFile(tmp / "supervisor.pid");
    if (!pid.empty()) ::kill(std::stoi(pid), SIGKILL);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }

  std::unique_ptr<Supervisor<protocol::SyncClient>> Connect() {
    // The control tool's road: the application information file names the
    // configuration, which names the listening address.
    const std::string address = get_supervisor_addr_from_config();
    return std::make_unique<Supervisor<protocol::SyncClient>>(
        Net::CreateSyncClientTransport(Net::Net_addr<1>(address), 30));
  }

  std::string BLAddress(Supervisor<protocol::SyncClient>& sv) {
    S::BLAddress reply;
    sv.Commands().GetBLAddress(S::ProductIdData(1415), reply);
    EXPECT_EQ(reply.error.type, ErrorType::Ok);
    return testing::Narrow(reply.address);
  }

  std::size_t BLTaskCount(const std::string& address) {
    BLIface::Proxy::SettingsManagerSync settings(BLIface::Proxy::CreateBLSyncClient(
        Net::CreateSyncClientTransport(Net::Net_addr<1>(address), 30)));
    std::vector<BLIface::Proxy::TaskP> tasks;
    settings.GetTaskList(tasks);
    return tasks.size();
  }

  CommonFiles::testing::TempFolder tmp;
  const std::string conf = tmp / "supervisor.conf";
};

TEST_F(SupervisorEndToEnd, StartsTheProductKeepsItAndStops) {
  ASSERT_EQ(RunProgram({HALVGARD_SUPERVISOR, "-a", tmp / "1415"}), 0);
  EXPECT_EQ(get_supervisor_addr_from_config(), tmp / "sv.sock");
  auto sv = Connect();

  S::ProductData product;
  product.productId = 1415;
  product.path = testing::Wide(STANDIN_PRODUCT);
  product.autostart = false;  // started below by the command
  S::CommandError reply;
  sv->Commands().RegisterProduct(product, reply);
  ASSERT_EQ(reply.type, ErrorType::Ok) << testing::Narrow(reply.message);
  sv->Commands().StartProduct(S::ProductIdData(1415), reply);
  ASSERT_EQ(reply.type, ErrorType::Ok) << testing::Narrow(reply.message);

  const std::string bl = BLAddress(*sv);
  EXPECT_EQ(BLTaskCount(bl), 12u);

  // The business logic dies: the supervisor starts it again at a new
  // address.
  S::TaskListResultData processes;
  sv->Commands().GetTaskProcessList(S::ProductIdData(1415), processes);
  EXPECT_EQ(processes.error.type, ErrorType::Ok);
  const int small = std::stoi(testing::ReadFile(tmp / "supervisor.pid"));
  int killed = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    const auto exe = std::filesystem::read_symlink(entry.path() / "exe", error);
    const int pid = std::stoi(name);
    // Ours: a child of the big watchdog, the child of our small watchdog.
    if (!error && exe == std::filesystem::path(STANDIN_PRODUCT) && ParentOf(ParentOf(pid)) == small)
      killed += ::kill(pid, SIGKILL) == 0;
  }
  EXPECT_EQ(killed, 1);
  std::string again;
  WaitFor("the business logic to come back", [&] {
    try {
      auto fresh = Connect();
      S::BLAddress address;
      fresh->Commands().GetBLAddress(S::ProductIdData(1415), address);
      if (address.error.type != ErrorType::Ok) return false;
      again = testing::Narrow(address.address);
      return again != bl && BLTaskCount(again) == 12u;
    } catch (const std::exception&) {
      return false;
    }
  });

  // Stop ends the whole tree and removes the pid file.
  Connect()->Commands().Stop();
  WaitFor("the pid file to go", [&] { return !std::filesystem::exists(tmp / "supervisor.pid"); });
}

// The tree as it runs: the small watchdog of the pid file, its big
// watchdogs, their main supervisors and business-logic processes, and any
// process of either program outside that tree (orphans of a killed member).
struct Tree {
  int small = -1;
  std::vector<int> bigs, mains, bls, strays;

  static Tree Now(const std::string& pid_file) {
    Tree tree;
    const std::string text = testing::ReadFile(pid_file);
    if (!text.empty()) tree.small = std::stoi(text);
    const auto supervisors = ProcessesOf(HALVGARD_SUPERVISOR);
    const auto products = ProcessesOf(STANDIN_PRODUCT);
    for (const auto& [pid, parent] : supervisors)
      if (parent == tree.small) tree.bigs.push_back(pid);
    // Orphans come to this process, a child subreaper; the processes of
    // other tests running beside this one are not looked at.
    for (const auto& [pid, parent] : supervisors) {
      if (std::count(tree.bigs.begin(), tree.bigs.end(), parent)) tree.mains.push_back(pid);
      else if (parent == ::getpid() && pid != tree.small) tree.strays.push_back(pid);
    }
    for (const auto& [pid, parent] : products) {
      if (std::count(tree.bigs.begin(), tree.bigs.end(), parent)) tree.bls.push_back(pid);
      else if (parent == ::getpid()) tree.strays.push_back(pid);
    }
    return tree;
  }
  std::string Describe() const {
    auto list = [](const std::vector<int>& pids) {
      std::string text;
      for (int pid : pids) text += " " + std::to_string(pid);
      return text;
    };
    return "small " + std::to_string(small) + ", big" + list(bigs) + ", main" + list(mains) +
           ", bl" + list(bls) + ", strays" + list(strays);
  }
  bool Whole() const {
    return small > 0 && ::kill(small, 0) == 0 && bigs.size() == 1 && mains.size() == 1 &&
           bls.size() == 1 && strays.empty();
  }
};

// SIGKILL to a random member of the tree below the small watchdog (nothing
// would replace the small watchdog itself) at a random moment, while control
// commands run; after each round the tree must be whole again, answering,
// with a sound registry. HALVGARD_KILL_ROUNDS sets the number of rounds (the
// ordinary run does a few; the README's figures come from 1,000).
TEST_F(SupervisorEndToEnd, TreeIsWholeAgainAfterEveryKill) {
  const char* rounds_text = std::getenv("HALVGARD_KILL_ROUNDS");
  const int rounds = rounds_text ? std::atoi(rounds_text) : 12;
  const unsigned seed = std::random_device()();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));

  ASSERT_EQ(RunProgram({HALVGARD_SUPERVISOR, "-a", tmp / "1415"}), 0);
  S::ProductData product;
  product.productId = 1415;
  product.path = testing::Wide(STANDIN_PRODUCT);
  S::CommandError reply;
  Connect()->Commands().RegisterProduct(product, reply);
  ASSERT_EQ(reply.type, ErrorType::Ok);

  const std::string pid_file = tmp / "supervisor.pid";
  auto answering = [&] {
    try {
      auto sv = Connect();
      S::BLAddress address;
      sv->Commands().GetBLAddress(S::ProductIdData(1415), address);
      return address.error.type == ErrorType::Ok &&
             BLTaskCount(testing::Narrow(address.address)) == 12u;
    } catch (const std::exception&) {
      return false;
    }
  };
  auto whole = [&] {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {  // orphans that ended
    }
    return Tree::Now(pid_file).Whole() && answering();
  };
  WaitFor("the tree to start", whole);

  std::atomic<int> commands{0};
  // Stopped and joined however the test leaves this scope, a timed-out wait
  // included.
  std::jthread load([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      try {
        S::ProductListResultData list;
        Connect()->Commands().GetProductList(list);
        ++commands;
      } catch (const std::exception&) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });

  const char* kinds[] = {"big watchdog", "main supervisor", "business logic"};
  std::vector<double> recovery[3];
  for (int round = 0; round < rounds && !HasFailure(); ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
    // The victim is picked from a tree seen whole: a process that is just
    // being replaced is no member to kill.
    Tree tree = Tree::Now(pid_file);
    const std::string unpicked =
        TimedOut("a whole tree to pick from in round " + std::to_string(round), [&] {
          tree = Tree::Now(pid_file);
          return tree.Whole();
        });
    const char* only = std::getenv("HALVGARD_KILL_ONLY");  // 0 big, 1 main, 2 business logic
    const int kind = only ? std::atoi(only) : static_cast<int>(random() % 3);
    const std::vector<int>& members = kind == 0 ? tree.bigs : kind == 1 ? tree.mains : tree.bls;
    if (!unpicked.empty() || members.size() != 1u) {
      ADD_FAILURE() << unpicked << " round " << round << ": " << kinds[kind] << " in "
                    << tree.Describe();
      break;  // the load thread is joined below
    }
    const auto killed_at = std::chrono::steady_clock::now();
    ::kill(members[0], SIGKILL);
    const std::string unrecovered = TimedOut(
        std::string("the tree after killing the ") + kinds[kind] + " " +
            std::to_string(members[0]) + " in round " + std::to_string(round) + " (" +
            tree.Describe() + ")",
        [&] {
          const Tree now = Tree::Now(pid_file);
          return now.Whole() && std::count(now.bigs.begin(), now.bigs.end(), members[0]) == 0 &&
                 std::count(now.mains.begin(), now.mains.end(), members[0]) == 0 &&
                 std::count(now.bls.begin(), now.bls.end(), members[0]) == 0 && whole();
        });
    if (!unrecovered.empty()) {
      // The temporary folder goes with the test: the end of what the tree
      // traced is kept in the test's own output, before the failure, which
      // a report cut to its last lines then still shows.
      for (const auto& file : std::filesystem::recursive_directory_iterator(tmp.path()))
        if (file.is_regular_file() && file.path().filename().string().rfind("trace", 0) == 0)
          std::cerr << "--- the end of " << file.path().filename().string() << ":\n"
                    << TailOf(file.path(), 2048) << "\n";
      ADD_FAILURE() << unrecovered << "; now: " << Tree::Now(pid_file).Describe();
      break;
    }
    recovery[kind].push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - killed_at).count());
    EXPECT_EQ(IntegrityCheck(tmp / "registry.db"), "ok") << "round " << round;
  }
  load.request_stop();
  load.join();

  for (int kind = 0; kind < 3; ++kind) {
    auto& times = recovery[kind];
    if (times.empty()) continue;
    std::sort(times.begin(), times.end());
    std::printf("%s: %zu kills, recovery median %.2f s, max %.2f s\n", kinds[kind],
                times.size(), times[times.size() / 2], times.back());
  }
  std::printf("control commands answered meanwhile: %d\n", commands.load());

  Connect()->Commands().Stop();
  WaitFor("the pid file to go", [&] { return !std::filesystem::exists(pid_file); });
}

// A small watchdog that dies (a crash, a SIGKILL) leaves no tree behind:
// its big watchdog stops the main supervisor and the product as on a stop,
// ends, and removes the pid file that names the dead small watchdog.
TEST_F(SupervisorEndToEnd, TreeEndsWithItsSmallWatchdog) {
  const std::string pid_file = tmp / "supervisor.pid";
  for (int signal : {SIGSEGV, SIGKILL}) {
    SCOPED_TRACE(::strsignal(signal));
    ASSERT_EQ(RunProgram({HALVGARD_SUPERVISOR, "-a", tmp / "1415"}), 0);
    S::ProductData product;
    product.productId = 1415;
    product.path = testing::Wide(STANDIN_PRODUCT);
    S::CommandError reply;
    Connect()->Commands().RegisterProduct(product, reply);  // the second round: known already
    Tree tree;
    WaitFor("the tree to start", [&] {
      tree = Tree::Now(pid_file);
      return tree.Whole();
    });

    ASSERT_EQ(::kill(tree.small, signal), 0);
    std::vector<int> members = tree.bigs;
    members.insert(members.end(), tree.mains.begin(), tree.mains.end());
    members.insert(members.end(), tree.bls.begin(), tree.bls.end());
    members.push_back(tree.small);
    WaitFor("the tree to end", [&] {
      while (::waitpid(-1, nullptr, WNOHANG) > 0) {  // members handed to this process
      }
      return std::none_of(members.begin(), members.end(),
                          [](int pid) { return ::kill(pid, 0) == 0; });
    });
    WaitFor("the pid file to go", [&] { return !std::filesystem::exists(pid_file); });
  }
}

// A main supervisor that cannot be built tells its launcher why: the start
// fails with the reason on one line of standard error, naming the path and
// the system's reason, and nothing on standard output.
TEST_F(SupervisorEndToEnd, AStartThatFailsSaysWhy) {
  const std::string registry = tmp / "registry.db";
  ASSERT_TRUE(std::filesystem::create_directory(registry));  // no file can be opened there
  const std::string out = tmp / "out", err = tmp / "err";
  EXPECT_EQ(RunProgram({HALVGARD_SUPERVISOR, "-a", tmp / "1415"}, {.out = out, .err = err}), 1);
  EXPECT_EQ(testing::ReadFile(err), "Supervisor start failed: Cannot open the registry " +
                                        registry + ":" + CommonFiles::Util::GetErrnoMsg(EISDIR) + ":" +
                                        std::to_string(EISDIR) + "\n");
  EXPECT_EQ(testing::ReadFile(out), "");
  // The service gave up by itself.
  WaitFor("the tree to end", [&] {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    return !std::filesystem::exists(tmp / "supervisor.pid");
  });
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
