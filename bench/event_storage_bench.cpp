// The event database over a generated event log of 1,000,000 rows, made with
// the event table's own creation statements (31 columns, 30 indexes): counts
// by an indexed field and with like, pages of 100 newest-first rows at
// offsets 0, 500,000 and 995,000, and inserts in one transaction. Beside
// each, the sqlite3 command-line tool runs the same SQL, with the same
// parameter bound, on the same file (its time includes starting the tool,
// measured alone as BM_Sqlite3Tool_Start).
//
// The file is generated once into /tmp and reused by later runs; the insert
// cases roll their transaction back, so the file keeps its million rows.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Loom/opl/filter.h"
#include "bench/event_log_file.h"
#include "event_storage/src/db_storage.h"
#include "event_storage/src/global_table.h"
#include "fabric/dblite/dblite.h"
#include "fabric/opl/datasource.h"

namespace {

using namespace Vigil::EventStorage;
using detail::GlobalSchemaRO;
using detail::GlobalSchemaRW;
using detail::GlobalTable;
namespace dblite = fabric::dblite;
namespace opl = fabric::opl;

constexpr int kRows = 1000000;
constexpr unsigned kPage = 100;
constexpr int kInserts = 1000;
const char* const kPath = "/tmp/halvgard_event_storage_bench.db";

GlobalTable MakeRow(int n) {
  GlobalTable row;
  row.ObjectID = (n % 5 == 0) ? 3 : 4;
  row.Instance.assign(48, 0x5a);
  row.FileName = L"/home/user" + std::to_wstring(n % 50) + L"/docs/file_" + std::to_wstring(n) +
                 L".txt";
  row.ThreatName = n % 5 == 0 ? L"EICAR-Test-File" : L"";
  row.DangerLevel = n % 5;
  row.Date = 1300000000ull + static_cast<unsigned long long>(n) * 7;
  row.TaskId = n % 20;
  row.RuntimeTaskId = n % 1000;
  row.TaskName = L"task_" + std::to_wstring(n % 20);
  row.Severity = 1 + n % 3;
  return row;
}

DBStorage& Storage() {
  static DBStorage* storage = [] {
    bench::GenerateEventLog(kPath, kRows, MakeRow);
    return new DBStorage(kPath);
  }();
  return *storage;
}

opl::query<GlobalTable> Query(const wchar_t* filter) {
  Storage();
  static opl::datasource<GlobalSchemaRO>* ro = [] {
    auto* d = new opl::datasource<GlobalSchemaRO>;
    d->open(kPath, opl::no_check);
    return d;
  }();
  return Loom::OPL::CreateQuery<GlobalTable, GlobalSchemaRO>(filter, *ro);
}

void Sqlite3Tool(const std::string& script) { bench::Sqlite3Tool(kPath, script); }

struct Counter : IObjectNotifier {
  void Receive(ID_t, ID_t id, const BinaryBuffer_t& record) override {
    last = id;
    bytes += record.size();
  }
  ID_t last = 0;
  std::size_t bytes = 0;
};

void BM_Count_IndexedEquality(benchmark::State& state) {
  std::size_t n = 0;
  Storage();
  for (auto _ : state) n = Storage().Count(L"(TaskId == i'5')");
  state.counters["rows"] = static_cast<double>(n);
}

void BM_Sqlite3Tool_Count_IndexedEquality(benchmark::State& state) {
  std::string script = bench::CountScript<long long>(Query(L"(TaskId == i'5')"), "5");
  for (auto _ : state) Sqlite3Tool(script);
}

void BM_Count_Like(benchmark::State& state) {
  std::size_t n = 0;
  Storage();
  for (auto _ : state) n = Storage().Count(L"(FileName like s'%user7/%')");
  state.counters["rows"] = static_cast<double>(n);
}

void BM_Sqlite3Tool_Count_Like(benchmark::State& state) {
  std::string script =
      bench::CountScript<std::wstring>(Query(L"(FileName like s'%user7/%')"), "'%user7/%'");
  for (auto _ : state) Sqlite3Tool(script);
}

// One page in the event log's order: count, snapshot, every row to the sink.
void BM_Page(benchmark::State& state) {
  Counter sink;
  Storage();
  for (auto _ : state)
    Storage().Extract(sink, L"{rowid,d}", static_cast<std::size_t>(state.range(0)), kPage);
  benchmark::DoNotOptimize(sink.last);
}

void BM_Sqlite3Tool_Page(benchmark::State& state) {
  opl::query<GlobalTable> q = Query(L"{rowid,d}");
  std::string script = "select count(*) from PONDIXTable ;\n" +
                       q.select_text(" limit " + std::to_string(kPage) + " offset " +
                                     std::to_string(state.range(0))) +
                       "\n";
  for (auto _ : state) Sqlite3Tool(script);
}

// kInserts rows through the event table's insert text in one transaction,
// rolled back so that the file keeps its size.
void BM_Insert(benchmark::State& state) {
  Storage();
  opl::datasource<GlobalSchemaRW> rw;
  rw.open(kPath, opl::no_check);
  std::vector<GlobalTable> rows;
  for (int n = 0; n < kInserts; ++n) rows.push_back(MakeRow(kRows + n));
  for (auto _ : state) {
    dblite::transaction<dblite::connection<char>> tran(rw.connection(), true);
    for (GlobalTable& row : rows) rw.insert<GlobalTable>(&row);
  }
  state.SetItemsProcessed(state.iterations() * kInserts);
}

// The same insert text with the same values, bound through .parameter.
void BM_Sqlite3Tool_Insert(benchmark::State& state) {
  const std::string& insert = opl::datasource<GlobalSchemaRW>::table_of<GlobalTable>().insert();
  std::string script = "begin transaction;\n";
  auto text = [](const std::wstring& w) { return "'" + std::string(w.begin(), w.end()) + "'"; };
  for (int n = 0; n < kInserts; ++n) {
    GlobalTable r = MakeRow(kRows + n);
    script += ".parameter clear\n";
    script += ".parameter set :ObjectID " + std::to_string(r.ObjectID) + "\n";
    script += ".parameter set :Instance x'" + std::string(96, 'a') + "'\n";
    script += ".parameter set :FileName " + text(r.FileName) + "\n";
    script += ".parameter set :ThreatName \"" + text(r.ThreatName) + "\"\n";
    script += ".parameter set :DangerLevel " + std::to_string(r.DangerLevel) + "\n";
    script += ".parameter set :Date " + std::to_string(r.Date) + "\n";
    script += ".parameter set :TaskId " + std::to_string(r.TaskId) + "\n";
    script += ".parameter set :RuntimeTaskId " + std::to_string(r.RuntimeTaskId) + "\n";
    script += ".parameter set :TaskName " + text(r.TaskName) + "\n";
    script += ".parameter set :Severity " + std::to_string(r.Severity) + "\n";
    script += insert + "\n";
  }
  script += "rollback transaction;\n";
  Storage();
  for (auto _ : state) Sqlite3Tool(script);
  state.SetItemsProcessed(state.iterations() * kInserts);
}

void BM_Sqlite3Tool_Start(benchmark::State& state) {
  for (auto _ : state) Sqlite3Tool("select 1;\n");
}

BENCHMARK(BM_Count_IndexedEquality)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3Tool_Count_IndexedEquality)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Count_Like)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3Tool_Count_Like)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page)->Arg(0)->Arg(500000)->Arg(995000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3Tool_Page)->Arg(0)->Arg(500000)->Arg(995000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3Tool_Insert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3Tool_Start)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
