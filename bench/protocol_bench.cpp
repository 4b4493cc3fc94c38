// The request path measured against the socket's own cost. Each protocol
// figure stands beside a bare baseline of the same bytes over the same kind
// of socket (a local stream socket bound to a path), measured in the same
// run:
//
//   1 client   SyncClient -> AsyncServer on a poll loop -> answer, a ~100-byte
//              request; latency p50/p99   | bare blocking ping-pong
//                                         | bare ping-pong polling on both ends
//   16 clients the same from 16 threads at once; requests/s and latency
//              p50/p99                    | bare thread-per-connection server
//                                         | bare single-thread poll server
//              and the same again over connections that carry a read and
//              write time-out, as a product server's do
//   10 MB      one answer of 10 MB        | bare 10 MB transfer
//   in turn    1 client and 16 clients again, each round one run of the
//              protocol and one of its first baseline back to back; the
//              median of the rounds' ratios
//
// Latencies are those of single round trips, measured one by one; the
// 16-client figures come from one run of 16 threads, not from wall time
// divided by iterations. switches_per_rt counts the process's context
// switches (both ends) per timed round trip.
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "Loom/protocol/sync_client.h"
#include "Loom/protocol/testing/echo_service.h"
#include "bench/bare_socket.h"
#include "bench/median.h"
#include "libnet/sync_transport.h"

namespace {

using namespace Loom::protocol;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 16;
constexpr int kRequestsPerClient = 5000;
constexpr std::size_t kLargeAnswer = 10 * 1024 * 1024;
// Bytes of the blob that makes the request's framed size about 100.
constexpr std::size_t kRequestBlob = 48;

// The run's folder of sockets, removed when the program ends: the handler is
// registered before the services are made, so it runs after they are gone.
std::string& BenchFolder() {
  static std::string folder;
  return folder;
}

std::string TempPath(const std::string& name) {
  static const bool made = [] {
    std::string pattern = "/tmp/halvgard_bench_XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    BenchFolder() = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(BenchFolder(), ignored);
    });
    return true;
  }();
  (void)made;
  return BenchFolder() + "/" + name;
}

// ---- The protocol path --------------------------------------------------

// The time-out of the timed service's connections: never reached, what it
// costs is the loop's keeping track of it.
constexpr int kConnectionTimeout = 60;

enum class Kind { Small, Large, Timed };

testing::EchoService& Service(Kind kind) {
  static testing::EchoService small(TempPath("small"));
  static testing::EchoService large(TempPath("large"), kLargeAnswer);
  static testing::EchoService timed(TempPath("timed"), 0, kConnectionTimeout);
  return kind == Kind::Large ? large : kind == Kind::Timed ? timed : small;
}
std::string ServicePath(Kind kind) {
  return TempPath(kind == Kind::Large ? "large" : kind == Kind::Timed ? "timed" : "small");
}

fabric::Serialization::ConstContainerPtr RequestBody() {
  auto body = create_container();
  body->Set(fabric::Serialization::Tag(3, L"3"), std::vector<unsigned char>(kRequestBlob, 0x11));
  return body;
}

// Framed sizes of the protocol's request and answer, which the bare
// baselines move.
std::size_t FramedRequest() {
  IPCCommandReq header;
  return 4 + Serialize(header, RequestBody())->size();
}
std::size_t FramedAnswer(std::size_t blob) {
  IPCCommandResp header;
  auto result = create_container();
  result->Set(fabric::Serialization::Tag(1, L"1"), 1ULL);
  if (blob) result->Set(fabric::Serialization::Tag(2, L"2"), std::vector<unsigned char>(blob, 0x5A));
  return 4 + Serialize(header, result)->size();
}

class ProtocolClient {
 public:
  explicit ProtocolClient(Kind kind)
      : client_(Net::CreateSyncClientTransport(Net::Net_addr<1>(ServicePath(kind)), -1)),
        body_(kind == Kind::Large ? nullptr : RequestBody()) {}
  void RoundTrip() {
    auto result = client_.SendIPCCommand(id_, body_);
    benchmark::DoNotOptimize(result.get());
    id_ += 2;  // odd: answered on the loop's thread
  }

 private:
  SyncClient client_;
  fabric::Serialization::ConstContainerPtr body_;
  Loom::protocol::id_t id_ = 1;
};

// ---- Bare sockets ---------------------------------------------------------

using bench::BareServer;
using bench::Connect;
using bench::ReadFull;
using bench::WriteFull;

class BareClient {
 public:
  // With `poll_first` each read waits in poll first, with a deadline, as a
  // client that must give up on a silent server does.
  BareClient(const std::string& path, std::size_t request, std::size_t answer,
             bool poll_first = false)
      : fd_(Connect(path)), out_(request, 'r'), in_(answer), poll_first_(poll_first) {}
  ~BareClient() { ::close(fd_); }
  void RoundTrip() {
    if (!WriteFull(fd_, out_.data(), out_.size())) std::abort();
    if (poll_first_) {
      pollfd entry{fd_, POLLIN, 0};
      if (::poll(&entry, 1, 30000) != 1) std::abort();
    }
    if (!ReadFull(fd_, in_.data(), in_.size())) std::abort();
  }

 private:
  int fd_;
  std::vector<char> out_, in_;
  bool poll_first_;
};

// ---- Measuring -------------------------------------------------------------

double Percentile(std::vector<double>& samples, double p) {
  if (samples.empty()) return 0;
  std::size_t k = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1));
  std::nth_element(samples.begin(), samples.begin() + static_cast<long>(k), samples.end());
  return samples[k];
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Context switches of the whole process (every thread, both ends of the
// connection), voluntary and forced: on one processor each costs about as
// much as a round trip's own work.
double ContextSwitches() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw);
}

void Report(benchmark::State& state, std::vector<double>& latencies) {
  state.counters["p50_us"] = Percentile(latencies, 0.50);
  state.counters["p99_us"] = Percentile(latencies, 0.99);
  state.counters["request_bytes"] = static_cast<double>(FramedRequest());
  state.counters["answer_bytes"] = static_cast<double>(FramedAnswer(0));
}

// One client: every iteration is one round trip, timed on its own.
template <class Client>
void OneClient(benchmark::State& state, Client& client) {
  for (int i = 0; i < 1000; ++i) client.RoundTrip();  // warm up
  std::vector<double> latencies;
  latencies.reserve(1 << 20);
  const double switches = ContextSwitches();
  for (auto _ : state) {
    const auto start = Clock::now();
    client.RoundTrip();
    latencies.push_back(Micros(Clock::now() - start));
  }
  state.counters["switches_per_rt"] =
      (ContextSwitches() - switches) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  Report(state, latencies);
}

// What one run of 16 clients at once measured.
struct ClientsRun {
  double requests_per_second = 0;
  double switches = 0;  // per round trip
  std::vector<double> latencies;
};

// 16 clients at once, each on its own thread and connection, each doing
// kRequestsPerClient round trips timed one by one.
template <class MakeClient>
ClientsRun RunClients(MakeClient make) {
  std::vector<std::vector<double>> per_client(kClients);
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  for (int c = 0; c < kClients; ++c) {
    threads.emplace_back([&, c] {
      auto client = make();
      for (int i = 0; i < 100; ++i) client->RoundTrip();  // warm up
      per_client[c].reserve(kRequestsPerClient);
      ++ready;
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kRequestsPerClient; ++i) {
        const auto t0 = Clock::now();
        client->RoundTrip();
        per_client[c].push_back(Micros(Clock::now() - t0));
      }
    });
  }
  while (ready.load() < kClients) std::this_thread::yield();
  const double before = ContextSwitches();
  const Clock::time_point start = Clock::now();
  go.store(true);
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ClientsRun run;
  run.requests_per_second = kClients * kRequestsPerClient / seconds;
  run.switches = (ContextSwitches() - before) / (kClients * kRequestsPerClient);
  for (auto& v : per_client) run.latencies.insert(run.latencies.end(), v.begin(), v.end());
  return run;
}

// One benchmark iteration is one whole run of RunClients.
template <class MakeClient>
void ManyClients(benchmark::State& state, MakeClient make) {
  ClientsRun run;
  for (auto _ : state) run = RunClients(make);
  state.counters["req_per_s"] = run.requests_per_second;
  state.counters["switches_per_rt"] = run.switches;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kClients * kRequestsPerClient);
  Report(state, run.latencies);
}

// ---- 1 client ---------------------------------------------------------------

void BM_1Client_Protocol(benchmark::State& state) {
  Service(Kind::Small);
  ProtocolClient client(Kind::Small);
  OneClient(state, client);
}
BENCHMARK(BM_1Client_Protocol)->UseRealTime();

void BM_1Client_BareBlockingPingPong(benchmark::State& state) {
  BareServer server(BareServer::ThreadPerConnection, TempPath("bare1"), FramedRequest(),
                    FramedAnswer(0));
  BareClient client(server.path(), FramedRequest(), FramedAnswer(0));
  OneClient(state, client);
}
BENCHMARK(BM_1Client_BareBlockingPingPong)->UseRealTime();

// The same bytes with the waits that the protocol's two ends make: the
// server polls its connections, the client polls (with a deadline) before
// it reads. What the protocol adds beyond this is its own work.
void BM_1Client_BarePollingPingPong(benchmark::State& state) {
  BareServer server(BareServer::SingleThreadPoll, TempPath("bare1p"), FramedRequest(),
                    FramedAnswer(0));
  BareClient client(server.path(), FramedRequest(), FramedAnswer(0), true);
  OneClient(state, client);
}
BENCHMARK(BM_1Client_BarePollingPingPong)->UseRealTime();

// ---- 16 clients ---------------------------------------------------------------

void BM_16Clients_Protocol(benchmark::State& state) {
  Service(Kind::Small);
  ManyClients(state, [] { return std::make_unique<ProtocolClient>(Kind::Small); });
}
BENCHMARK(BM_16Clients_Protocol)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The server's connections carry a time-out that never expires: what it
// adds to BM_16Clients_Protocol is the loop's cost of time-outs.
void BM_16Clients_ProtocolTimeouts(benchmark::State& state) {
  Service(Kind::Timed);
  ManyClients(state, [] { return std::make_unique<ProtocolClient>(Kind::Timed); });
}
BENCHMARK(BM_16Clients_ProtocolTimeouts)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_16Clients_BareThreadPerConnection(benchmark::State& state) {
  BareServer server(BareServer::ThreadPerConnection, TempPath("bare16t"), FramedRequest(),
                    FramedAnswer(0));
  ManyClients(state, [&] {
    return std::make_unique<BareClient>(server.path(), FramedRequest(), FramedAnswer(0));
  });
}
BENCHMARK(BM_16Clients_BareThreadPerConnection)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_16Clients_BareSingleThreadPoll(benchmark::State& state) {
  BareServer server(BareServer::SingleThreadPoll, TempPath("bare16p"), FramedRequest(),
                    FramedAnswer(0));
  ManyClients(state, [&] {
    return std::make_unique<BareClient>(server.path(), FramedRequest(), FramedAnswer(0));
  });
}
BENCHMARK(BM_16Clients_BareSingleThreadPoll)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---- In turn --------------------------------------------------------------------

// The benchmarks above run one after another, seconds apart, and on a shared
// machine the load moves in between: a ratio of two of their figures mixes
// the protocol's cost with that movement. Here the protocol and its bare
// baseline take turns, one run each per round, the first of the two
// alternating from round to round; each round's ratio is of two runs made
// back to back, and the median of the rounds' ratios is the figure to hold
// against a goal (ratio_min and ratio_max show the spread).
constexpr int kRounds = 7;
constexpr int kRoundTripsPerTurn = 20000;

using bench::Median;

// Runs `first` and `second` kRounds times in turn and reports the medians of
// what each measured and of second / first per round.
template <class First, class Second>
void InTurn(benchmark::State& state, const std::string& first_name, First first,
            const std::string& second_name, Second second) {
  std::vector<double> firsts, seconds, ratios;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      double a = 0, b = 0;
      if (round % 2 == 0) {
        a = first();
        b = second();
      } else {
        b = second();
        a = first();
      }
      firsts.push_back(a);
      seconds.push_back(b);
      ratios.push_back(b / a);
    }
  }
  state.counters[first_name] = Median(firsts);
  state.counters[second_name] = Median(seconds);
  state.counters["ratio"] = Median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}

// The p50 latency of kRoundTripsPerTurn round trips, each timed on its own.
template <class Client>
double MedianRoundTrip(Client& client) {
  for (int i = 0; i < 100; ++i) client.RoundTrip();  // back from the other's turn
  std::vector<double> latencies;
  latencies.reserve(kRoundTripsPerTurn);
  for (int i = 0; i < kRoundTripsPerTurn; ++i) {
    const auto start = Clock::now();
    client.RoundTrip();
    latencies.push_back(Micros(Clock::now() - start));
  }
  return Percentile(latencies, 0.50);
}

// ratio: the protocol's p50 over the bare blocking pair's (goal at most 1.2).
void BM_1Client_ProtocolBesideBareBlockingInTurn(benchmark::State& state) {
  Service(Kind::Small);
  ProtocolClient protocol(Kind::Small);
  BareServer server(BareServer::ThreadPerConnection, TempPath("bare1turn"), FramedRequest(),
                    FramedAnswer(0));
  BareClient bare(server.path(), FramedRequest(), FramedAnswer(0));
  InTurn(
      state, "bare_p50_us", [&] { return MedianRoundTrip(bare); }, "protocol_p50_us",
      [&] { return MedianRoundTrip(protocol); });
}
BENCHMARK(BM_1Client_ProtocolBesideBareBlockingInTurn)->Iterations(1)->UseRealTime();

// ratio: the protocol's requests per second over the bare single-thread poll
// server's (goal at least 0.95).
void BM_16Clients_ProtocolBesideBarePollInTurn(benchmark::State& state) {
  Service(Kind::Small);
  BareServer server(BareServer::SingleThreadPoll, TempPath("bare16turn"), FramedRequest(),
                    FramedAnswer(0));
  InTurn(
      state, "bare_req_per_s",
      [&] {
        return RunClients([&] {
                 return std::make_unique<BareClient>(server.path(), FramedRequest(),
                                                     FramedAnswer(0));
               }).requests_per_second;
      },
      "protocol_req_per_s",
      [] {
        return RunClients([] { return std::make_unique<ProtocolClient>(Kind::Small); })
            .requests_per_second;
      });
}
BENCHMARK(BM_16Clients_ProtocolBesideBarePollInTurn)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---- 10 MB answer ----------------------------------------------------------------

template <class Client>
void LargeAnswer(benchmark::State& state, Client& client) {
  for (int i = 0; i < 5; ++i) client.RoundTrip();  // the heap warms up
  for (auto _ : state) client.RoundTrip();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kLargeAnswer));
}

void BM_10MBAnswer_Protocol(benchmark::State& state) {
  Service(Kind::Large);
  ProtocolClient client(Kind::Large);
  LargeAnswer(state, client);
}
BENCHMARK(BM_10MBAnswer_Protocol)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_10MBAnswer_BareTransfer(benchmark::State& state) {
  // The protocol's request here carries no body: its framed size is the
  // header's.
  IPCCommandReq header;
  const std::size_t request = 4 + Serialize(header, nullptr)->size();
  BareServer server(BareServer::ThreadPerConnection, TempPath("bare10m"), request,
                    FramedAnswer(kLargeAnswer));
  BareClient client(server.path(), request, FramedAnswer(kLargeAnswer));
  LargeAnswer(state, client);
}
BENCHMARK(BM_10MBAnswer_BareTransfer)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
