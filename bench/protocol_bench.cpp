// Request/answer round trips over a local socket: blocking SyncClient ->
// AsyncServer on a poll loop -> answer; beside a plain blocking ping-pong of
// the same byte sizes over a Unix socket pair, the floor this path is
// measured against. Also one 10 MB answer.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "Loom/protocol/sync_client.h"
#include "Loom/protocol/testing/echo_service.h"
#include "libnet/sync_transport.h"

namespace {

using namespace Loom::protocol;

std::string TempPath(const char* name) {
  static const std::string folder = [] {
    std::string pattern = "/tmp/halvgard_bench_XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return folder + "/" + name;
}

testing::EchoService& SmallService() {
  static testing::EchoService service(TempPath("small"));
  return service;
}

testing::EchoService& LargeService() {
  static testing::EchoService service(TempPath("large"), 10 * 1024 * 1024);
  return service;
}

void RoundTrips(benchmark::State& state, testing::EchoService&, const std::string& path) {
  SyncClient client(Net::CreateSyncClientTransport(Net::Net_addr<1>(path), -1));
  Loom::protocol::id_t id = 1;  // odd: answered on the loop thread
  for (auto _ : state) {
    auto result = client.SendIPCCommand(id, nullptr);
    benchmark::DoNotOptimize(result.get());
    id += 2;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SyncClientToAsyncServer(benchmark::State& state) {
  RoundTrips(state, SmallService(), TempPath("small"));
}
BENCHMARK(BM_SyncClientToAsyncServer)->Threads(1)->Threads(16)->UseRealTime();

void BM_SyncClientToAsyncServer_10MB(benchmark::State& state) {
  RoundTrips(state, LargeService(), TempPath("large"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 10 * 1024 * 1024);
}
BENCHMARK(BM_SyncClientToAsyncServer_10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same framed sizes as the protocol path: an IPC command without payload
// out, its answer with one unsigned long long back.
std::size_t RequestBytes() {
  IPCCommandReq header;
  return 4 + Serialize(header, nullptr)->size();
}
std::size_t AnswerBytes() {
  IPCCommandResp header;
  auto result = create_container();
  result->Set(fabric::Serialization::Tag(1, L"1"), 1ULL);
  return 4 + Serialize(header, result)->size();
}

bool ReadFull(int fd, char* p, std::size_t n) {
  while (n) {
    ssize_t r = ::read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}
bool WriteFull(int fd, const char* p, std::size_t n) {
  while (n) {
    ssize_t r = ::write(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

void BM_SocketPairPingPong(benchmark::State& state) {
  const std::size_t request = RequestBytes(), answer = AnswerBytes();
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
  std::thread peer([&] {
    std::vector<char> in(request), out(answer, 'a');
    while (ReadFull(fds[1], in.data(), request) && WriteFull(fds[1], out.data(), answer)) {
    }
  });
  std::vector<char> out(request, 'r'), in(answer);
  for (auto _ : state) {
    WriteFull(fds[0], out.data(), request);
    ReadFull(fds[0], in.data(), answer);
  }
  ::shutdown(fds[0], SHUT_RDWR);
  peer.join();
  ::close(fds[0]);
  ::close(fds[1]);
  state.SetItemsProcessed(state.iterations());
  state.counters["request_bytes"] = static_cast<double>(request);
  state.counters["answer_bytes"] = static_cast<double>(answer);
}
BENCHMARK(BM_SocketPairPingPong)->Threads(1)->Threads(16)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
