// halvgard-control's event-log commands on a database file of 1,000,000 real
// stored events (ThreatDetected records, 31 columns, 30 indexes): the count
// by an indexed field, a query of 1,000 events and full exports of growing
// size, each beside the sqlite3 command-line tool running the same SQL on
// the same file. Both sides are whole processes started from a shell, so
// both times include starting the program (the tool's start alone is
// BM_Sqlite3Tool_Start); the tool's rows go to /dev/null unprinted by this
// system's record printer, the control tool's are decoded and printed as
// name=value text to /dev/null.
//
// Times are wall-clock (the work is in child processes); the file is
// generated once into /tmp and reused by later runs.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Loom/opl/filter.h"
#include "bench/event_log_file.h"
#include "event_storage/src/db_storage.h"
#include "event_storage/src/global_table.h"
#include "event_storage/src/stored_events.h"
#include "fabric/dblite/dblite.h"
#include "fabric/opl/datasource.h"

namespace {

namespace ES = Vigil::EventStorage;
using ES::detail::GlobalSchemaRO;
using ES::detail::GlobalSchemaRW;
using ES::detail::GlobalTable;
namespace dblite = fabric::dblite;
namespace opl = fabric::opl;

constexpr int kRows = 1000000;
const char* const kPath = "/tmp/halvgard_event_log_bench.db";

GlobalTable MakeRow(int n) {
  ES::ThreatDetectedEventBox box;
  box.Header = ES::Metadata(1300000000ull + static_cast<unsigned long long>(n) * 7, n % 20,
                            n % 1000, ES::Metadata::TaskClass(256),
                            L"task_" + std::to_wstring(n % 20), ES::Severity::Critical);
  box.EventData.Object.FileName =
      L"/home/user" + std::to_wstring(n % 50) + L"/docs/file_" + std::to_wstring(n) + L".txt";
  box.EventData.ThreatName = L"EICAR-Test-File";
  GlobalTable row;
  row.ObjectID = 3;
  row.Instance = ES::GetBinaryBuffer(box);
  row.FileName = box.EventData.Object.FileName;
  row.ThreatName = box.EventData.ThreatName;
  row.Date = box.Header.Date;
  row.TaskId = box.Header.TaskId;
  row.RuntimeTaskId = box.Header.RuntimeTaskId;
  row.TaskType = box.Header.TaskType;
  row.TaskName = box.Header.TaskName;
  row.Severity = box.Header.Severity;
  return row;
}

void Generate() {
  static const bool done = (bench::GenerateEventLog(kPath, kRows, MakeRow), true);
  (void)done;
}

void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

void Control(const std::string& arguments) {
  Shell(std::string(HALVGARD_CONTROL) + " -E " + arguments + " --db " + kPath + " > /dev/null");
}

void Sqlite3Tool(const std::string& script) { bench::Sqlite3Tool(kPath, script); }

opl::query<GlobalTable> Query(const wchar_t* filter) {
  static opl::datasource<GlobalSchemaRO>* ro = [] {
    Generate();
    auto* d = new opl::datasource<GlobalSchemaRO>;
    d->open(kPath, opl::no_check);
    return d;
  }();
  return Loom::OPL::CreateQuery<GlobalTable, GlobalSchemaRO>(filter, *ro);
}

// What the control tool's database does for one page: the page in the event
// log's order.
std::string PageScript(std::size_t limit) {
  opl::query<GlobalTable> q = Query(L" {rowid,d}");
  return q.select_text(" limit " + std::to_string(limit) + " offset 0") + "\n";
}

void BM_Control_Count_IndexedEquality(benchmark::State& state) {
  Generate();
  for (auto _ : state) Control("--count 'TaskId == 5'");
}

void BM_Sqlite3Tool_Count_IndexedEquality(benchmark::State& state) {
  const std::string script = bench::CountScript<long long>(Query(L"(TaskId == i'5')"), "5");
  for (auto _ : state) Sqlite3Tool(script);
}

void BM_Control_Query1000(benchmark::State& state) {
  Generate();
  for (auto _ : state) Control("--query --limit 1000");
  state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_Sqlite3Tool_Query1000(benchmark::State& state) {
  const std::string script = PageScript(1000);
  for (auto _ : state) Sqlite3Tool(script);
  state.SetItemsProcessed(state.iterations() * 1000);
}

// The baseline of the earlier figures, when each page first counted the
// whole selection.
void BM_Sqlite3Tool_CountThenQuery1000(benchmark::State& state) {
  const std::string script = "select count(*) from PONDIXTable ;\n" + PageScript(1000);
  for (auto _ : state) Sqlite3Tool(script);
  state.SetItemsProcessed(state.iterations() * 1000);
}

// The first N events of the log, in pages of 5,000 as the command asks.
void BM_Control_Export(benchmark::State& state) {
  Generate();
  const std::string limit = std::to_string(state.range(0));
  for (auto _ : state) Control("--query --limit " + limit);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Sqlite3Tool_Export(benchmark::State& state) {
  const std::string script = PageScript(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) Sqlite3Tool(script);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Sqlite3Tool_Start(benchmark::State& state) {
  for (auto _ : state) Sqlite3Tool("select 1;\n");
}

BENCHMARK(BM_Control_Count_IndexedEquality)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sqlite3Tool_Count_IndexedEquality)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Control_Query1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sqlite3Tool_Query1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sqlite3Tool_CountThenQuery1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Control_Export)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Sqlite3Tool_Export)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Sqlite3Tool_Start)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
