// `halvgard-svctl --supervisor-status` as a whole process (start, read the
// application information and configuration files, connect, one
// GetProductList round trip, exit) beside `s6-svstat` on a service that
// `s6-supervise` watches, measured in the same run. A third baseline spawns
// /bin/true: what any process start costs on this machine.
//
// The supervisor side is the control-command server on a local socket in a
// temporary folder, with a scripted handler, in this process.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "supervisor/src/supervisor/svctl/testing/scripted_supervisor.h"

extern char** environ;

namespace {

using Loom::Supervisor::testing::ControlService;
using Loom::Supervisor::testing::Installation;
using Loom::Supervisor::testing::ScriptedSupervisor;

// Runs `argv` to its end; returns its exit status (-1 when it could not run).
int Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The scripted supervisor and the files that lead the tool to it.
struct SvctlWorld {
  Installation install;
  std::shared_ptr<ScriptedSupervisor> supervisor = std::make_shared<ScriptedSupervisor>();
  ControlService service{install.socket, supervisor};
  SvctlWorld() {
    supervisor->Add(1415);
    if (Spawn(Args()) != 0) throw std::runtime_error("halvgard-svctl does not answer 0");
  }
  std::vector<std::string> Args() const {
    return {HALVGARD_SVCTL_PATH, "--use-app-info", install.app_info, "--supervisor-status"};
  }
};

// A service directory watched by s6-supervise, its service up.
struct S6World {
  CommonFiles::testing::TempFolder folder;
  std::string service = folder / "svc";
  pid_t supervise = -1;
  S6World() {
    ::mkdir(service.c_str(), 0755);
    const std::string run = service + "/run";
    std::ofstream(run) << "#!/bin/sh\nexec sleep 100000\n";
    ::chmod(run.c_str(), 0755);
    char* argv[] = {const_cast<char*>("/usr/bin/s6-supervise"),
                    const_cast<char*>(service.c_str()), nullptr};
    if (::posix_spawn(&supervise, argv[0], nullptr, nullptr, argv, environ) != 0)
      throw std::runtime_error("s6-supervise cannot be started (install the s6 package)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Spawn({"/usr/bin/s6-svstat", service}) != 0) {
      if (std::chrono::steady_clock::now() > deadline)
        throw std::runtime_error("s6-supervise did not come up within 10 s");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~S6World() {
    Spawn({"/usr/bin/s6-svc", "-dx", service});
    int status = 0;
    ::waitpid(supervise, &status, 0);
  }
};

void RunProcess(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state)
    if (Spawn(args) != 0) state.SkipWithError("the process did not exit with 0");
  state.SetItemsProcessed(state.iterations());
}

void BM_SvctlSupervisorStatus(benchmark::State& state) {
  static SvctlWorld world;
  RunProcess(state, world.Args());
}
BENCHMARK(BM_SvctlSupervisorStatus)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Baseline_S6Svstat(benchmark::State& state) {
  static S6World world;
  RunProcess(state, {"/usr/bin/s6-svstat", world.service});
}
BENCHMARK(BM_Baseline_S6Svstat)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Baseline_ProcessStart(benchmark::State& state) { RunProcess(state, {"/bin/true"}); }
BENCHMARK(BM_Baseline_ProcessStart)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
