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
//   startup_floor_control, _svctl        what each tool's start cannot do
//                                        without and nothing else
//                                        (startup_floor.cpp): the share of a
//                                        start that is the tool's own is what
//                                        it takes beyond its floor; the
//                                        svctl floor with its round trip to a
//                                        bare server that waits in poll, and
//                                        without
//
// The machine is shared with other builds, so single timings move by tens
// of per cent: one benchmark runs every program once per iteration, in an
// order of the round's own, and reports each program's median and the
// median of its per-round ratio to s6-svstat (the ratios of one round share
// the load of that moment), and each tool's per-round ratio to its floor.
// Each program's relocations at start-up (LD_DEBUG=statistics: symbol
// relocations, and relative ones outside packed tables) and the shared
// libraries it loads are reported beside.
//
// The supervisor side is the control-command server on a local socket in a
// temporary folder, with a scripted handler, in a process of its own.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bare_socket.h"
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

// Runs servers in a process of their own, as the supervisor is one: a round
// trip then crosses from one process to another as it does in use, and the
// process that starts every measured program has no threads that serve.
// `serve` runs in the child and returns what keeps its servers listening;
// they stop with this object.
class ServerProcess {
 public:
  template <typename Serve>
  explicit ServerProcess(Serve serve) {
    int ready[2], quit[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(quit, O_CLOEXEC) != 0)
      throw std::runtime_error("no pipes for the server process");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("the server process cannot be started");
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(quit[1]);
      int status = 0;
      try {
        const auto servers = serve();
        char c = 'r';
        if (::write(ready[1], &c, 1) == 1)
          while (::read(quit[0], &c, 1) < 0 && errno == EINTR) {
          }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "server process: %s\n", e.what());
        status = 1;
      }
      ::_exit(status);  // the parent's objects are the parent's to destroy
    }
    ::close(ready[1]);
    ::close(quit[0]);
    quit_ = quit[1];
    char c = 0;
    const bool up = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    if (!up) {
      Stop();
      throw std::runtime_error("the server process did not start its servers");
    }
  }
  ~ServerProcess() { Stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

 private:
  void Stop() {
    ::close(quit_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  pid_t pid_ = -1;
  int quit_ = -1;
};

// The files that lead the tool to the scripted supervisor, the same files
// leading to a socket where nothing listens, the bare server's socket, and
// the process that serves both sockets.
struct SvctlWorld {
  Installation install;
  Installation unreachable;
  CommonFiles::testing::TempFolder folder;
  std::string bare_socket = folder / "bare.sock";
  // The bare round trip moves as many bytes as the tool's GetProductList
  // request and the scripted supervisor's answer to it.
  static constexpr std::size_t kRequest = 56, kAnswer = 204;
  ServerProcess servers{[this] {
    struct Servers {
      std::shared_ptr<ScriptedSupervisor> supervisor = std::make_shared<ScriptedSupervisor>();
      ControlService service;
      // Waiting in poll, as the supervisor's loop does.
      bench::BareServer bare;
      Servers(const std::string& socket, const std::string& bare_socket)
          : service(socket, supervisor),
            bare(bench::BareServer::SingleThreadPoll, bare_socket, kRequest, kAnswer) {
        supervisor->Add(1415);
      }
    };
    return std::make_unique<Servers>(install.socket, bare_socket);
  }};
  SvctlWorld() {
    if (Spawn(Status(install)) != 0) throw std::runtime_error("halvgard-svctl does not answer 0");
  }
  static std::vector<std::string> Status(const Installation& files) {
    return {HALVGARD_SVCTL_PATH, "--use-app-info", files.app_info, "--supervisor-status"};
  }
  // The floor's command line; the user and group are the installation's.
  std::vector<std::string> Floor(bool round_trip) const {
    std::vector<std::string> args = {HALVGARD_FLOOR_SVCTL_PATH, "--user",
                                     ::getpwuid(::getuid())->pw_name, "--group",
                                     ::getgrgid(::getgid())->gr_name};
    if (round_trip) {
      for (const std::string& a :
           {std::string("--socket"), bare_socket, std::string("--request"),
            std::to_string(kRequest), std::string("--answer"), std::to_string(kAnswer)})
        args.push_back(a);
    }
    return args;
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
  // First: its server process is forked before this process has threads.
  static SvctlWorld svctl;
  static S6World s6;
  static EventLogWorld log;
  struct Program {
    std::string name;
    std::vector<std::string> args;
    int status = 0;  // its exit status when it works as it should
  };
  std::vector<Program> programs = {
      {"s6-svstat", {"/usr/bin/s6-svstat", s6.service}},
      {"svctl_status", SvctlWorld::Status(svctl.install)},
      {"svctl_unreachable", SvctlWorld::Status(svctl.unreachable), 153},
      {"control_help", {HALVGARD_CONTROL_PATH, "--help"}},
      {"control_count", {HALVGARD_CONTROL_PATH, "-E", "--count", "TaskId == 5", "--db", log.path}},
      {"true", {"/bin/true"}},
      {"floor_control", {HALVGARD_FLOOR_CONTROL_PATH, "--help"}},
      {"floor_svctl_status", svctl.Floor(true)},
      {"floor_svctl_start", svctl.Floor(false)},
  };
  // Another link of the same programs, in the same rounds: the build folder
  // of a configuration with -DHALVGARD_STATIC_RUNTIME=OFF, say.
  if (const char* other = std::getenv("HALVGARD_BENCH_OTHER_LINK")) {
    const std::string svctl_other = std::string(other) + "/supervisor/src/supervisor/halvgard-svctl";
    const std::string control_other = std::string(other) + "/admin_tools/console_plugin/halvgard-control";
    std::vector<std::string> status = SvctlWorld::Status(svctl.install);
    status[0] = svctl_other;
    programs.push_back({"other_svctl_status", status});
    programs.push_back({"other_control_help", {control_other, "--help"}});
    programs.push_back(
        {"other_control_count", {control_other, "-E", "--count", "TaskId == 5", "--db", log.path}});
  }
  std::map<std::string, std::vector<double>> times, ratios;
  // Each round runs the programs in an order of its own (the same orders in
  // every run): a program's time also depends on what ran just before it,
  // and no row may carry the same neighbour in every round.
  std::vector<std::size_t> order(programs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::mt19937 shuffle(1415);
  for (auto _ : state) {
    std::shuffle(order.begin(), order.end(), shuffle);
    std::vector<double> round(programs.size());
    for (const std::size_t i : order) {
      const auto& [name, args, status] = programs[i];
      // A program started right after one that made a round trip took
      // 0.2-0.3 ms longer than the same program after one that made none,
      // wherever its servers ran: each measured start follows an unmeasured
      // one of /bin/true.
      Spawn({"/bin/true"});
      const auto start = std::chrono::steady_clock::now();
      if (Spawn(args) != status)
        state.SkipWithError((name + " did not exit with " + std::to_string(status)).c_str());
      round[i] = Millis(std::chrono::steady_clock::now() - start);
      times[name].push_back(round[i]);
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
  // Each tool beside its floor, round by round: how much more its start is.
  using Pair = std::pair<std::string, std::string>;
  for (const auto& [tool, floor] : {Pair{"control_help", "floor_control"},
                                    Pair{"svctl_status", "floor_svctl_status"},
                                    Pair{"svctl_unreachable", "floor_svctl_start"}}) {
    std::vector<double> over;
    for (std::size_t r = 0; r < times[tool].size(); ++r)
      over.push_back(times[tool][r] / times[floor][r]);
    state.counters[tool + "_over_floor"] = Median(over);
  }
}
BENCHMARK(BM_StartupBesideS6Svstat)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
