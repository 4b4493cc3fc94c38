// The supervisor service at work: halvgard-supervisor started from files in
// a temporary folder with ten registered products (the stand-in product as
// each one's business logic) and fifty task processes (five per product,
// shells that report their start and sleep).
//
//   resident memory of the small watchdog, the big watchdog and the main
//   supervisor (VmRSS)                         | a sleeping task process
//   control-command round trips per second on one connection (GetProductState)
//                                              | the same request to the bare
//                                                control-command server with a
//                                                scripted handler, in process
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "Loom/supervisor_client/supervisor_commands_sync.h"
#include "libnet/sync_transport.h"
#include "supervisor/src/supervisor/svctl/testing/scripted_supervisor.h"

namespace {

namespace S = Loom::Supervisor::Settings;
using Loom::Supervisor::testing::ControlService;
using Loom::Supervisor::testing::Installation;
using Loom::Supervisor::testing::ScriptedSupervisor;
typedef Loom::Supervisor::Supervisor<Loom::protocol::SyncClient> Client;

constexpr int kProducts = 10;
constexpr int kTasksPerProduct = 5;

// A file that cannot be opened gives an empty string, not an error; the /proc readers below count
// on that for processes that have already gone.
std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Takes the number after the VmRSS: label: stol skips the blanks before it and stops at the unit,
// so "VmRSS:  5120 kB" gives 5120. The result is -1 when the process is gone or pid is still -1.
long ResidentKb(int pid) {
  std::istringstream status(Slurp("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The command name stands in parentheses and may itself hold blanks and parentheses, so parsing
// starts after the last ')': "42 (a (b) c) S 7 ..." leaves " S 7 ...", state S and parent 7.
int ParentOf(int pid) {
  const std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  int parent = -1;
  char state = 0;
  std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent);
  return parent;
}

// Scans the all-digit names in /proc. A process that ends between the listing and the read has
// parent -1 and so drops out, as long as `parent` is a real pid.
std::vector<int> ChildrenOf(int parent) {
  std::vector<int> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (ParentOf(std::stoi(name)) == parent) children.push_back(std::stoi(name));
  }
  return children;
}

// With the error code passed in, a link that cannot be read gives an empty string where the other
// overload would throw.
std::string ExeOf(int pid) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
}

std::unique_ptr<Client> Connect(const std::string& path) {
  return std::make_unique<Client>(Net::CreateSyncClientTransport(Net::Net_addr<1>(path), -1));
}

// The service with its products and task processes, for the whole run.
struct Service {
  Installation install;
  int small = -1, big = -1, main = -1, task = -1;

  // As a subreaper this process inherits descendants whose own parent has ended, so the
  // destructor's waitpid(-1) can collect them. It must be set before the launcher runs.
  Service() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The installation's file names its own program; the real supervisor's path takes its place
    // before the start. Were the name not in the text, replace would throw.
    std::string app_info = Slurp(install.app_info);
    app_info.replace(app_info.find(install.program), install.program.size(), HALVGARD_SUPERVISOR);
    Installation::Write(install.app_info, app_info);
    if (Run({HALVGARD_SUPERVISOR, "-a", install.app_info}) != 0)
      throw std::runtime_error("halvgard-supervisor did not start");

    auto client = Connect(install.socket);
    for (int id = 1; id <= kProducts; ++id) {
      S::ProductData product;
      product.productId = id;
      // Widened byte by byte, which is right for an ASCII path only.
      const std::string bl = STANDIN_PRODUCT;
      product.path = std::wstring(bl.begin(), bl.end());
      S::CommandError reply;
      client->Commands().RegisterProduct(product, reply);
      if (!reply.IsOk()) throw std::runtime_error("product not started");
      for (int t = 0; t < kTasksPerProduct; ++t) {
        S::StartTaskProcessData request;
        request.productId = id;
        request.path = L"/bin/sh";
        // exec puts sleep in the shell's place, so each task stays one process and its executable
        // is the sleep looked for below.
        request.parameters = {L"-c", L"printf I >&$SV_COMM_FD; exec sleep 600"};
        S::ResultData started;
        Loom::protocol::SyncClientHelpers::SendCommand(
            client->Client(), 0, Loom::Supervisor::Commands::StartTaskProcess, 0, 0, request,
            started);
        if (!started.error.IsOk()) throw std::runtime_error("task process not started");
      }
    }
    small = std::stoi(Slurp(install.pid_file));
    for (int child : ChildrenOf(small)) big = child;
    // The big watchdog's children are told apart by executable. HALVGARD_SUPERVISOR has to be the
    // resolved absolute path, as the /proc link gives it, or `main` stays -1. Of the sleeping
    // tasks the last one listed is kept.
    for (int child : ChildrenOf(big)) {
      const std::string exe = ExeOf(child);
      if (exe == HALVGARD_SUPERVISOR) main = child;
      if (exe == "/usr/bin/sleep" || exe == "/bin/sleep") task = child;
    }
  }

  ~Service() {
    try {
      Connect(install.socket)->Commands().Stop();
    } catch (const std::exception&) {
    }
    // The pid file's disappearance marks the end of the stop, awaited for at most 60 s; ended
    // children are reaped meanwhile so that none stays a zombie.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::filesystem::exists(install.pid_file) &&
           std::chrono::steady_clock::now() < deadline) {
      while (::waitpid(-1, nullptr, WNOHANG) > 0) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // kill() with 0 or a negative pid would signal a whole group or more, hence the check.
    if (small > 0) ::kill(small, SIGKILL);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }

  // Waits for the program and returns its exit status: 127 when execv fails, -1 when a signal
  // ended it. args[0] must be a path, as execv does not search PATH.
  static int Run(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// The first caller starts the service, ahead of its timed loop; it is stopped when the program
// exits.
Service& TheService() {
  static Service service;
  return service;
}

void BM_SupervisorResidentMemory(benchmark::State& state) {
  Service& service = TheService();
  for (auto _ : state) {
    state.counters["small_watchdog_kB"] = ResidentKb(service.small);
    state.counters["big_watchdog_kB"] = ResidentKb(service.big);
    state.counters["main_supervisor_kB"] = ResidentKb(service.main);
    state.counters["baseline_sleeping_task_kB"] = ResidentKb(service.task);
  }
}
// One snapshot is enough; the counters matter here, not the time.
BENCHMARK(BM_SupervisorResidentMemory)->Iterations(1);

void BM_ControlRoundTrip(benchmark::State& state) {
  auto client = Connect(TheService().install.socket);
  S::TaskProcessStateData reply;
  for (auto _ : state) client->Commands().GetProductState(S::ProductIdData(1), reply);
  state.SetItemsProcessed(state.iterations());
}
// The work is done in another process, so the rate has to come from wall-clock time, not this
// thread's CPU time.
BENCHMARK(BM_ControlRoundTrip)->UseRealTime();

// The library may call this function several times while it settles the iteration count; the
// statics keep one server across those calls, and the server is destroyed before the handler and
// folder it was given.
void BM_Baseline_ScriptedServerRoundTrip(benchmark::State& state) {
  static Installation install;
  static auto handler = std::make_shared<ScriptedSupervisor>();
  static ControlService server(install.socket, handler);
  handler->Add(1);
  auto client = Connect(install.socket);
  S::TaskProcessStateData reply;
  for (auto _ : state) client->Commands().GetProductState(S::ProductIdData(1), reply);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_ScriptedServerRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
