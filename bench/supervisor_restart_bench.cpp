// Restarting a killed process: the time from SIGKILL to the replacement's
// first act (the stand-in product writes its pid and CLOCK_MONOTONIC on a
// FIFO as the first thing its main does), with halvgard-supervisor keeping
// the stand-in product alive as the business logic of application 1415,
// beside runsv (runit) keeping the same program alive in the same run. And
// the supervisor's start-up: from running halvgard-supervisor to its
// launcher's exit with a reported start (the whole tree up and the main
// supervisor initialised).
//
// runsv waits one second before it restarts a service that ran for less
// than a second; every kill here comes at least 1.2 s after the last start,
// on both sides, outside the measured time.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "Loom/supervisor_client/supervisor_commands_sync.h"
#include "Loom/supervisor_protocol/sv_types.h"
#include "libnet/sync_transport.h"

extern char** environ;

namespace {

namespace S = Loom::Supervisor::Settings;

long long MonotonicNs() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot run " + args[0]);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A temporary folder with the FIFO every stand-in reports its start on.
struct World {
  std::string dir;
  int fifo = -1;
  FILE* starts = nullptr;

  World() {
    char pattern[] = "/tmp/hvbench_XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    const std::string path = dir + "/started";
    ::mkfifo(path.c_str(), 0600);
    // Read-write, so that the FIFO never reports the end of data.
    fifo = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    starts = ::fdopen(fifo, "r");
    ::setenv("HALVGARD_STANDIN_STARTED", path.c_str(), 1);
  }
  ~World() {
    ::unsetenv("HALVGARD_STANDIN_STARTED");
    if (starts) std::fclose(starts);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  // The next start: its pid and its time.
  std::pair<int, long long> NextStart() {
    int pid = 0;
    long long ns = 0;
    if (std::fscanf(starts, "%d %lld", &pid, &ns) != 2) throw std::runtime_error("no start report");
    return {pid, ns};
  }
};

// Kills the running stand-in once per iteration and times its replacement;
// returns the last replacement.
std::pair<int, long long> KillAndTime(benchmark::State& state, World& world,
                                      std::pair<int, long long> running) {
  for (auto _ : state) {
    const long long since_start = MonotonicNs() - running.second;
    if (since_start < 1200000000LL)
      std::this_thread::sleep_for(std::chrono::nanoseconds(1200000000LL - since_start));
    const long long killed = MonotonicNs();
    ::kill(running.first, SIGKILL);
    running = world.NextStart();
    state.SetIterationTime(static_cast<double>(running.second - killed) / 1e9);
  }
  return running;
}

struct Supervised {
  World world;
  pid_t small = -1;

  Supervised() {
    const std::string user = ::getpwuid(::getuid())->pw_name;
    const std::string group = ::getgrgid(::getgid())->gr_name;
    const std::string conf = world.dir + "/supervisor.conf";
    std::ofstream(world.dir + "/1415") << "[supervisor]\nconf=" << conf << "\n[paths]\nrun="
                                       << world.dir << "/run\n[credentials]\nuser=" << user
                                       << "\ngroup=" << group << "\n";
    std::ofstream(conf) << "ListenAddress=" << world.dir << "/sv.sock\nPathToStorage="
                        << world.dir << "/registry.db\nTraceFileName=" << world.dir
                        << "/trace\nTraceLevel=Error\nTempFolder=" << world.dir
                        << "\nPidFile=" << world.dir << "/supervisor.pid\n";
  }
  ~Supervised() { Stop(); }

  int Start() { return Wait(Spawn({HALVGARD_SUPERVISOR_PATH, "-a", world.dir + "/1415"})); }
  std::unique_ptr<Loom::Supervisor::Supervisor<Loom::protocol::SyncClient>> Connect() {
    return std::make_unique<Loom::Supervisor::Supervisor<Loom::protocol::SyncClient>>(
        Net::CreateSyncClientTransport(Net::Net_addr<1>(world.dir + "/sv.sock"), 30));
  }
  void Stop() {
    std::ifstream pid_file(world.dir + "/supervisor.pid");
    int pid = 0;
    if (!(pid_file >> pid) || pid <= 0) return;
    try {
      Connect()->Commands().Stop();
    } catch (const std::exception&) {
      ::kill(pid, SIGTERM);
    }
    for (int i = 0; i < 300 && std::filesystem::exists(world.dir + "/supervisor.pid"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
};

void BM_SupervisorRestartsKilledBusinessLogic(benchmark::State& state) {
  Supervised sv;
  if (sv.Start() != 0) return state.SkipWithError("halvgard-supervisor did not start");
  S::ProductData product;
  product.productId = 1415;
  const std::string path = STANDIN_PRODUCT_PATH;
  product.path.assign(path.begin(), path.end());
  S::CommandError reply;
  sv.Connect()->Commands().RegisterProduct(product, reply);
  if (reply.type != Loom::Supervisor::Protocol::ErrorType::Ok)
    return state.SkipWithError("registration refused");
  KillAndTime(state, sv.world, sv.world.NextStart());
}

void BM_RunsvRestartsKilledProgram(benchmark::State& state) {
  World world;
  const std::string service = world.dir + "/standin";
  std::filesystem::create_directories(service);
  // The stand-in itself is ./run: runsv executes it directly, in its
  // business-logic mode (no argument, BL_ADDRESS set).
  std::filesystem::create_symlink(STANDIN_PRODUCT_PATH, service + "/run");
  ::setenv("BL_ADDRESS", (world.dir + "/bl.sock").c_str(), 1);
  ::setenv("BL_CONTROL_ADDRESS", (world.dir + "/blc.sock").c_str(), 1);
  pid_t runsv = -1;
  try {
    runsv = Spawn({"/usr/bin/runsv", service});
  } catch (const std::exception&) {
    ::unsetenv("BL_ADDRESS");
    ::unsetenv("BL_CONTROL_ADDRESS");
    return state.SkipWithError("runsv is not installed (scripts/install-deps.sh --bench)");
  }
  ::unsetenv("BL_ADDRESS");
  ::unsetenv("BL_CONTROL_ADDRESS");
  const auto last = KillAndTime(state, world, world.NextStart());
  ::kill(runsv, SIGTERM);
  Wait(runsv);
  // runsv leaves the service running when it ends; end it too.
  ::kill(last.first, SIGKILL);
}

void BM_SupervisorStartUp(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Supervised sv;
    state.ResumeTiming();
    const int status = sv.Start();
    state.PauseTiming();
    if (status != 0) state.SkipWithError("halvgard-supervisor did not start");
    sv.Stop();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_SupervisorRestartsKilledBusinessLogic)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunsvRestartsKilledProgram)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SupervisorStartUp)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
