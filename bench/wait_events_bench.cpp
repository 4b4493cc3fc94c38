// Events per second from the stand-in event manager through
// `halvgard-control --wait-events --file` into a file: one run of the program
// per iteration, the stand-in streaming kEvents events to it and closing the
// connection (which ends the wait). The program's peak resident memory is
// reported as a counter. Beside it, the floor: the same number of request and
// answer round trips over a bare local socket pair.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "Loom/events/framework_events.h"
#include "common_files/testing/temp_folder.h"
#include "standins/bl_service.h"
#include "standins/event_manager.h"
#include "standins/product_model.h"
#include "standins/standin_server.h"
#include "standins/supervisor_standin.h"

namespace {

constexpr std::uint64_t kEvents = 20000;

// The product, its event manager streaming kEvents events to each
// subscriber, and a supervisor, on sockets in a temporary folder.
struct Stage {
  Stage() {
    ::mkdir(var().c_str(), 0755);
    std::ofstream(folder / "1415") << "[bvfw]\nconf=" << (folder / "sv.conf")
                                   << "\n[paths]\nvar=" << var() << "\n";
    std::ofstream(folder / "sv.conf") << "ListenAddress=" << (folder / "sv.sock") << "\n";
    events = Standins::StartEventManager(*model);
    Standins::Delivery delivery;
    delivery.events.push_back(Standins::ScriptedEvent::Of(
        2049, Loom::Events::Settings::AVBasesAttachedEventData(), 7));
    delivery.stream = kEvents - 1;
    delivery.close = true;
    events->SetDelivery(delivery);
    product = std::make_unique<Standins::StandinServer>(
        folder / "bl.sock", std::vector<std::shared_ptr<Standins::IService>>{
                                std::make_shared<Standins::BLService>(model), events});
    supervisor = std::make_unique<Standins::SupervisorStandin>(folder / "sv.sock",
                                                               folder / "bl.sock");
  }
  std::string var() const { return folder / "var"; }

  CommonFiles::testing::TempFolder folder;
  std::shared_ptr<Standins::ProductModel> model = std::make_shared<Standins::ProductModel>();
  std::shared_ptr<Standins::EventManagerService> events;
  std::unique_ptr<Standins::StandinServer> product;
  std::unique_ptr<Standins::SupervisorStandin> supervisor;
};

// One run of the program; its peak resident memory in KiB. With `xml` the
// events go to `output` through --file (XML records); otherwise standard
// output is `output` (name=value text records).
long RunOnce(const Stage& stage, const std::string& output, bool xml) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    const int out = xml ? null : ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(null, 2);
    ::setenv("HALVGARD_TESTING_APP_INFO", (stage.folder / "1415").c_str(), 1);
    if (xml)
      ::execl(HALVGARD_CONTROL, HALVGARD_CONTROL, "--wait-events", "--file", output.c_str(),
              static_cast<char*>(nullptr));
    else
      ::execl(HALVGARD_CONTROL, HALVGARD_CONTROL, "--wait-events", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("halvgard-control failed");
  return usage.ru_maxrss;
}

void WaitEvents(benchmark::State& state, bool xml) {
  Stage stage;
  const std::string output = stage.folder / "events.out";
  long peak_kib = 0;
  for (auto _ : state) {
    const std::uint64_t before = stage.events->Delivered();
    peak_kib = std::max(peak_kib, RunOnce(stage, output, xml));
    if (stage.events->Delivered() - before != kEvents) {
      state.SkipWithError("not every event was delivered");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
  state.counters["peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024.0;
}
void BM_WaitEventsIntoAFile(benchmark::State& state) { WaitEvents(state, true); }
BENCHMARK(BM_WaitEventsIntoAFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same with text records on standard output redirected into a file:
// the delivery path without the XML writer's normalisation.
void BM_WaitEventsAsTextIntoAFile(benchmark::State& state) { WaitEvents(state, false); }
BENCHMARK(BM_WaitEventsAsTextIntoAFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// Baseline: request and answer round trips over a bare socket pair, one
// small request (the size of an event request) and a 24-byte answer each.
void BM_BaselineBareSocketRoundTrips(benchmark::State& state) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    state.SkipWithError("socketpair failed");
    return;
  }
  constexpr std::size_t kRequest = 120, kAnswer = 24;
  std::thread peer([fd = fds[1]] {
    char request[kRequest], answer[kAnswer] = {};
    for (;;) {
      std::size_t got = 0;
      while (got < kRequest) {
        const ssize_t n = ::read(fd, request + got, kRequest - got);
        if (n <= 0) return;
        got += static_cast<std::size_t>(n);
      }
      if (::write(fd, answer, kAnswer) != static_cast<ssize_t>(kAnswer)) return;
    }
  });
  char request[kRequest] = {}, answer[kAnswer];
  for (auto _ : state) {
    for (std::uint64_t i = 0; i < kEvents; ++i) {
      if (::write(fds[0], request, kRequest) != static_cast<ssize_t>(kRequest)) break;
      std::size_t got = 0;
      while (got < kAnswer) {
        const ssize_t n = ::read(fds[0], answer + got, kAnswer - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
  ::close(fds[0]);
  peer.join();
  ::close(fds[1]);
}
BENCHMARK(BM_BaselineBareSocketRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
