// Events per second from the stand-in event manager through
// `halvgard-control --wait-events --file` into a file: one run of the program
// per iteration, the stand-in streaming kEvents events to it and closing the
// connection (which ends the wait). The program's peak resident memory is
// reported as a counter. Beside it, the floor: the same number of request and
// answer round trips over a bare local socket pair, between two threads of
// this process and between this process and a forked one (the events cross
// from one process to another, and a switch between processes costs more
// than one between threads).
//
// The machine is shared, so a rate moves by tens of per cent from one run to
// the next: BM_WaitEventsBesideBareRoundTrips runs the programs and both
// baselines in turn, once each per round, and reports the median of each
// rate and of its per-round ratio to each baseline (the figures of one round
// share the load of that moment).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
#include "bench/median.h"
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

constexpr std::size_t kRequest = 120, kAnswer = 24;

// Reads exactly `size` bytes; false at the end of the stream or an error.
bool ReadFull(int fd, char* data, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, data + got, size - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// The answering side of a bare round trip: one small request read whole, a
// 24-byte answer written, until the other side closes.
void AnswerUntilClosed(int fd) {
  char request[kRequest], answer[kAnswer] = {};
  while (ReadFull(fd, request, kRequest))
    if (::write(fd, answer, kAnswer) != static_cast<ssize_t>(kAnswer)) return;
}

// The asking side: `count` round trips; false when the peer went away.
bool AskRoundTrips(int fd, std::uint64_t count) {
  char request[kRequest] = {}, answer[kAnswer];
  for (std::uint64_t i = 0; i < count; ++i)
    if (::write(fd, request, kRequest) != static_cast<ssize_t>(kRequest) ||
        !ReadFull(fd, answer, kAnswer))
      return false;
  return true;
}

// A bare socket pair whose other end is answered by a thread of this process
// or, with `process`, by a forked child that does nothing but answer.
class BarePeer {
 public:
  explicit BarePeer(bool process) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0)
      throw std::runtime_error("socketpair failed");
    if (!process) {
      thread_ = std::thread([fd = fds_[1]] { AnswerUntilClosed(fd); });
      return;
    }
    child_ = ::fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ == 0) {
      ::close(fds_[0]);
      AnswerUntilClosed(fds_[1]);
      ::_exit(0);
    }
    ::close(fds_[1]);
    fds_[1] = -1;
  }
  ~BarePeer() {
    ::close(fds_[0]);
    if (thread_.joinable()) thread_.join();
    if (fds_[1] >= 0) ::close(fds_[1]);
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
  }
  BarePeer(const BarePeer&) = delete;
  BarePeer& operator=(const BarePeer&) = delete;

  bool RoundTrips(std::uint64_t count) { return AskRoundTrips(fds_[0], count); }

 private:
  int fds_[2] = {-1, -1};
  std::thread thread_;
  pid_t child_ = -1;
};

// Baseline: request and answer round trips over a bare socket pair, one
// small request (the size of an event request) and a 24-byte answer each.
void BM_BaselineBareSocketRoundTrips(benchmark::State& state) {
  BarePeer peer(false);
  for (auto _ : state)
    if (!peer.RoundTrips(kEvents)) {
      state.SkipWithError("the peer went away");
      break;
    }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_BaselineBareSocketRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

using bench::Median;

// Every round: the program with XML records, with text records, then
// kEvents bare round trips to a thread and to a process.
void BM_WaitEventsBesideBareRoundTrips(benchmark::State& state) {
  Stage stage;
  const std::string output = stage.folder / "events.out";
  BarePeer thread(false), process(true);
  const auto rate = [](auto&& run) {
    const auto start = std::chrono::steady_clock::now();
    if (!run()) throw std::runtime_error("a round did not run whole");
    return static_cast<double>(kEvents) /
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const auto program = [&](bool xml) {
    return [&, xml] {
      const std::uint64_t before = stage.events->Delivered();
      RunOnce(stage, output, xml);
      return stage.events->Delivered() - before == kEvents;
    };
  };
  std::vector<double> xml, text, threads, processes;
  for (auto _ : state) {
    xml.push_back(rate(program(true)));
    text.push_back(rate(program(false)));
    threads.push_back(rate([&] { return thread.RoundTrips(kEvents); }));
    processes.push_back(rate([&] { return process.RoundTrips(kEvents); }));
  }
  const auto ratio = [](const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size(); ++i) r.push_back(a[i] / b[i]);
    return Median(r);
  };
  state.counters["xml_per_s"] = Median(xml);
  state.counters["text_per_s"] = Median(text);
  state.counters["bare_threads_per_s"] = Median(threads);
  state.counters["bare_processes_per_s"] = Median(processes);
  state.counters["xml_x_threads"] = ratio(xml, threads);
  state.counters["text_x_threads"] = ratio(text, threads);
  state.counters["xml_x_processes"] = ratio(xml, processes);
  state.counters["text_x_processes"] = ratio(text, processes);
}
BENCHMARK(BM_WaitEventsBesideBareRoundTrips)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(9);

}  // namespace

BENCHMARK_MAIN();
