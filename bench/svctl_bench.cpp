// Programs starting, each as a whole process beside `s6-svstat` on a service
// that `s6-supervise` watches, measured in the same run:
//
//   halvgard-svctl --supervisor-status   start, read the application
//                                        information and configuration files,
//                                        connect, one GetProductList round
//                                        trip, exit
//   the same, no supervisor listening    all of that but the round trip: the
//                                        connection is refused (exit 153), so
//                                        the difference between the two is
//                                        what asking the supervisor costs
//   halvgard-control --help              start, the option table, the help
//   halvgard-control -E --count ...      start, open a small event log file
//                                        read-only, one count, exit
//   /bin/true                            what any process start costs here
//
// The machine is shared with other builds, so single timings move by tens
// of per cent: one benchmark runs every program once per iteration, in turn,
// and reports each program's median and the median of its per-round ratio
// to s6-svstat (the ratios of one round share the load of that moment).
// Each program's relocations at start-up (LD_DEBUG=statistics: symbol
// relocations, and relative ones outside packed tables) and the shared
// libraries it loads are reported beside.
//
// The supervisor side is the control-command server on a local socket in a
// temporary folder, with a scripted handler, in this process.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/median.h"
#include "bench/startup_counts.h"
#include "event_storage/src/db_storage.h"
#include "event_storage/src/stored_events.h"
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

// The same files, leading to a socket where nothing listens.
struct UnreachableSvctlWorld {
  Installation install;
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

// A small event log: 1,000 stored events, 100 of task 5.
struct EventLogWorld {
  CommonFiles::testing::TempFolder folder;
  std::string path = folder / "events.db";
  EventLogWorld() {
    namespace ES = Vigil::EventStorage;
    ES::DBStorage storage(path, ES::DBStorage::Access::ReadWrite);
    for (int n = 0; n < 1000; ++n) {
      ES::ThreatDetectedEventBox box;
      box.Header = ES::Metadata(1300000000ull + static_cast<unsigned long long>(n), n % 10, n,
                                ES::Metadata::TaskClass(256), L"task", ES::Severity::Critical);
      box.EventData.Object.FileName = L"/home/user/file_" + std::to_wstring(n);
      storage.Insert(ES::ThreatDetectedEvent(box));
    }
  }
};

double Millis(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

using bench::Median;

void BM_StartupBesideS6Svstat(benchmark::State& state) {
  static SvctlWorld svctl;
  static S6World s6;
  static UnreachableSvctlWorld unreachable;
  static EventLogWorld log;
  struct Program {
    std::string name;
    std::vector<std::string> args;
    int status = 0;  // its exit status when it works as it should
  };
  std::vector<Program> programs = {
      {"s6-svstat", {"/usr/bin/s6-svstat", s6.service}},
      {"svctl_status", svctl.Args()},
      {"svctl_unreachable", unreachable.Args(), 153},
      {"control_help", {HALVGARD_CONTROL_PATH, "--help"}},
      {"control_count", {HALVGARD_CONTROL_PATH, "-E", "--count", "TaskId == 5", "--db", log.path}},
      {"true", {"/bin/true"}},
  };
  // Another link of the same programs, in the same rounds: the build folder
  // of a configuration with -DHALVGARD_STATIC_RUNTIME=OFF, say.
  if (const char* other = std::getenv("HALVGARD_BENCH_OTHER_LINK")) {
    const std::string svctl_other = std::string(other) + "/supervisor/src/supervisor/halvgard-svctl";
    const std::string control_other = std::string(other) + "/admin_tools/console_plugin/halvgard-control";
    std::vector<std::string> status = svctl.Args();
    status[0] = svctl_other;
    programs.push_back({"other_svctl_status", status});
    programs.push_back({"other_control_help", {control_other, "--help"}});
    programs.push_back(
        {"other_control_count", {control_other, "-E", "--count", "TaskId == 5", "--db", log.path}});
  }
  std::map<std::string, std::vector<double>> times, ratios;
  for (auto _ : state) {
    std::vector<double> round;
    for (const auto& [name, args, status] : programs) {
      const auto start = std::chrono::steady_clock::now();
      if (Spawn(args) != status)
        state.SkipWithError((name + " did not exit with " + std::to_string(status)).c_str());
      round.push_back(Millis(std::chrono::steady_clock::now() - start));
      times[name].push_back(round.back());
    }
    for (std::size_t i = 1; i < programs.size(); ++i)
      ratios[programs[i].name].push_back(round[i] / round[0]);
  }
  for (const auto& [name, args, status] : programs) {
    state.counters[name + "_ms"] = Median(times[name]);
    if (name != "s6-svstat") state.counters[name + "_x"] = Median(ratios[name]);
    const bench::StartupCounts counts = bench::CountStartup(args);
    state.counters[name + "_relocs"] = static_cast<double>(counts.relocations);
    state.counters[name + "_relative"] = static_cast<double>(counts.relative);
    state.counters[name + "_libs"] = static_cast<double>(counts.libraries);
  }
}
BENCHMARK(BM_StartupBesideS6Svstat)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
