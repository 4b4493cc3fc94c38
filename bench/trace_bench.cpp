// Cost of trace statements: one that tracing being off skips, one below its
// sink's level, and lines per second through a whole statement into a
// rolling file sink from 1, 4 and 8 threads (every file is read back after
// the run: a torn or lost line fails the benchmark). Baselines in the same
// run: a relaxed atomic load (the floor of a skipped statement) and one
// write(2) per line of the same length into a plain file.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "spoor/config_string_trace_configurator.h"
#include "spoor/trace.h"

namespace {

namespace fs = std::filesystem;

struct bench_logger {
  static const char* name() { return "bench"; }
};
using Bench = spoor::Category<bench_logger>;

const std::string kMessage = "request 12345 answered with status 0 after 17 ms";

std::string TempFolder() {
  static const std::string folder = [] {
    std::string pattern = "/tmp/halvgard_trace_bench_XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return folder;
}

std::atomic<bool> g_flag{false};

void BM_Baseline_AtomicFlagLoad(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(g_flag.load(std::memory_order_acquire));
}
BENCHMARK(BM_Baseline_AtomicFlagLoad);

// Runs first: nothing has switched tracing on yet.
void BM_DisabledStatement(benchmark::State& state) {
  if (spoor::TraceManager::Enabled()) state.SkipWithError("tracing already on");
  int value = 7;
  for (auto _ : state) {
    SPOOR_TRACE(Bench, spoor::TraceLevel::Fatal) << kMessage << value;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DisabledStatement);

void Install(const std::string& config) {
  spoor::TraceManager::GetInstance().Init(
      std::make_shared<spoor::ConfigStringTraceConfigurator>(config, "bench.log", ::getpid()));
  spoor::TraceManager::Enable();
}

void BM_StatementBelowSinkLevel(benchmark::State& state) {
  if (state.thread_index() == 0)
    Install("sub-system=*;level=warning;sink=folder(" + TempFolder() + "/below);logging=on");
  int value = 7;
  for (auto _ : state) {
    SPOOR_TRACE(Bench, spoor::TraceLevel::Debug) << kMessage << value;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StatementBelowSinkLevel)->Threads(1)->Threads(8)->UseRealTime();

void BM_Baseline_WritePerLine(benchmark::State& state) {
  const std::string path = TempFolder() + "/baseline";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
  // The length of a tab-separated line of the statement below.
  const std::string line = "12:00:00.000\t12345\t0x7f0000000000\tInfo\t[bench]\t" + kMessage + "\n";
  for (auto _ : state) {
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      state.SkipWithError("write failed");
  }
  ::close(fd);
  fs::remove(path);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_WritePerLine);

// Counts the records in the files of `folder` and checks every line: a
// header or footer, or a whole record of this benchmark.
bool CheckFiles(const std::string& folder, long long* records) {
  const std::string tail = "\tInfo\t[bench]\t" + kMessage;
  *records = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path());
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
      const bool logger = line.find("\t[logger]\t") != std::string::npos;
      if (first && !logger) return false;  // the header comes first
      first = false;
      if (logger) continue;
      if (line.size() < tail.size() + 12 || line.compare(line.size() - tail.size() - 2, tail.size(), tail) != 0)
        return false;
      ++*records;
    }
  }
  return true;
}

// Lines the last run of each thread count wrote.
std::map<int, long long> g_expected;

void BM_RollingFileSink(benchmark::State& state) {
  static std::string folder;
  if (state.thread_index() == 0) {
    folder = TempFolder() + "/rolling_" + std::to_string(state.threads());
    fs::remove_all(folder);
    fs::create_directories(folder);
    // 1 MiB files: the run rolls through many of them.
    Install("sub-system=*;level=info;sink=folder(" + folder + ");roll=1024;logging=on");
  }
  int value = 0;
  for (auto _ : state) {
    SPOOR_TRACE(Bench, spoor::TraceLevel::Info) << kMessage << (value++ % 10) << ' ';
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    // Every thread has left the loop; a fresh configuration lets the last
    // file go (footer written) once this thread's category lets go too.
    Install("logging=off");
    SPOOR_TRACE(Bench, spoor::TraceLevel::Fatal) << "";
    g_expected[state.threads()] = static_cast<long long>(state.iterations()) * state.threads();
  }
}
BENCHMARK(BM_RollingFileSink)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Torn lines would show here: every rolling run is read back.
  int status = 0;
  for (int threads : {1, 4, 8}) {
    const std::string folder = TempFolder() + "/rolling_" + std::to_string(threads);
    if (!fs::exists(folder)) continue;
    long long records = 0;
    if (!CheckFiles(folder, &records) || records != g_expected[threads]) {
      std::fprintf(stderr, "torn or foreign line in %s\n", folder.c_str());
      status = 1;
    } else {
      std::fprintf(stderr, "%d thread(s): %lld whole lines in %s\n", threads, records,
                   folder.c_str());
    }
  }
  fs::remove_all(TempFolder());
  benchmark::Shutdown();
  return status;
}
