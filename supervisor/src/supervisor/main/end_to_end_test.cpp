// The whole tree over real processes: halvgard-supervisor started from its
// files in a temporary folder (as an installation would lay them out), the
// stand-in product registered and started through the control commands and
// run as its business-logic process, the control tool's road to it (the
// application information file, the supervisor's configuration,
// GetBLAddress), a killed business logic brought back, and the Stop command
// ending everything.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/transp_utils.h"
#include "bl_iface/settings_manager_proxy.h"
#include "common_files/testing/temp_folder.h"
#include "libnet/sync_transport.h"
#include "Loom/supervisor_client/supervisor_commands_sync.h"
#include "supervisor/src/supervisor/protocol/sv_types.h"
#include "supervisor/src/supervisor/watchdog/testing/main_standin.h"

namespace Loom {
namespace Supervisor {
namespace {

namespace S = Settings;
using Protocol::ErrorType;

// Waits up to 30 s for `pred`, naming what it waited for on failure.
void WaitFor(const std::string& what, const std::function<bool()>& pred) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) FAIL() << "waited 30 s for " << what;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int RunProgram(const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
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

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
