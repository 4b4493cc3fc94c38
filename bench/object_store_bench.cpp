// The object store over a table shaped like the event log: 1,000,000 rows,
// 31 columns, an index on every column but the record bytes. Counting with an
// indexed equality and with like, and pages of 100 rows in the event log's
// order (newest first) at offsets 0, 500,000 and 995,000 through the
// in-memory snapshot. Beside each, the sqlite3 command-line tool runs the same
// SQL text, with the same parameter bound, on the same file (its time
// includes starting the tool, measured alone as BM_Sqlite3Tool_Start).
//
// The table is generated once into /tmp and reused by later runs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Loom/opl/filter.h"
#include "bench/sqlite3_tool.h"
#include "fabric/dblite/dblite.h"
#include "fabric/opl/datasource.h"

namespace {

using namespace fabric::opl;
namespace dblite = fabric::dblite;

constexpr int kRows = 1000000;
constexpr unsigned kPage = 100;
const char* const kPath = "/tmp/halvgard_object_store_bench.db";

// The event table's columns; every one but Instance gets an index.
const char* const kColumns[][2] = {
    {"InstanceID", "INTEGER constraint Instance_PK primary key autoincrement"},
    {"ObjectID", "int"}, {"Instance", "blob"}, {"AVBasesDate", "int"}, {"TaskState", "int"},
    {"ModuleName", "text"}, {"FileName", "text"}, {"AccessHost", "text"},
    {"AccessUser", "text"}, {"AccessUserId", "int"}, {"FileOwner", "text"},
    {"FileOwnerId", "int"}, {"ObjectName", "text"}, {"ThreatName", "text"},
    {"VerdictType", "int"}, {"DangerLevel", "int"}, {"DetectCertainty", "int"},
    {"ProcessResult", "int"}, {"SkipReason", "int"}, {"ObjectProcessError", "int"},
    {"ObjectNotDisinfectedReason", "int"}, {"ObjectActionsCompletedReason", "int"},
    {"QuarantineId", "int"}, {"QuarantineObjectType", "int"}, {"Description", "text"},
    {"Date", "int"}, {"TaskId", "int"}, {"RuntimeTaskId", "int"}, {"TaskType", "int"},
    {"TaskName", "text"}, {"Severity", "int"}};

// The columns the benchmarks read or filter on.
struct Event : persistent<Event> {
  int InstanceID = 0;
  int ObjectID = 0;
  std::vector<unsigned char> Instance;
  std::wstring FileName;
  unsigned long long Date = 0;
  int TaskId = 0;
  int Severity = 0;
};

struct EventSchema : schema<EventSchema> {
  EventSchema() {
    table<Event, EventSchema>("PONDIXTable", this)
        .primary_key(&Event::InstanceID, "InstanceID", true)
        .field(&Event::ObjectID, "ObjectID", true)
        .field(&Event::Instance, "Instance", false)
        .field(&Event::FileName, "FileName", true)
        .field(&Event::Date, "Date", true)
        .field(&Event::TaskId, "TaskId", true)
        .field(&Event::Severity, "Severity", true);
  }
};

void Run(dblite::connection<char>& db, const std::string& sql) { db.execute(sql); }

void Generate() {
  if (bench::HasRows(kPath, kRows)) return;
  std::remove(kPath);
  dblite::connection<char> db(kPath, dblite::off);
  Run(db, "pragma page_size=4096;");
  std::string create = "create table PONDIXTable(";
  for (std::size_t i = 0; i < std::size(kColumns); ++i)
    create += std::string("\t") + (i ? "," : "") + kColumns[i][0] + " " + kColumns[i][1];
  Run(db, create + ");");
  Run(db, "begin transaction;");
  dblite::command<char> insert(
      db, "insert into PONDIXTable (ObjectID, Instance, FileName, ThreatName, Date, TaskId, "
          "RuntimeTaskId, TaskName, Severity, DangerLevel) values (:o, :i, :f, :t, :d, :task, "
          ":rt, :tn, :s, :dl);");
  std::vector<unsigned char> record(48, 0x5a);
  for (int n = 0; n < kRows; ++n) {
    insert["o"] = (n % 5 == 0) ? 3 : 4;
    insert["i"] = record;
    insert["f"] = L"/home/user" + std::to_wstring(n % 50) + L"/docs/file_" +
                  std::to_wstring(n) + L".txt";
    insert["t"] = std::wstring(n % 5 == 0 ? L"EICAR-Test-File" : L"");
    insert["d"] = 1300000000ull + static_cast<unsigned long long>(n) * 7;
    insert["task"] = n % 20;
    insert["rt"] = n % 1000;
    insert["tn"] = std::wstring(L"task_") + std::to_wstring(n % 20);
    insert["s"] = 1 + n % 3;
    insert["dl"] = n % 5;
    dblite::command<char>::execute(insert);
  }
  Run(db, "commit transaction;");
  for (std::size_t i = 0; i < std::size(kColumns); ++i) {
    std::string c = kColumns[i][0];
    if (c != "Instance") Run(db, "create index index_" + c + " on PONDIXTable(" + c + ");");
  }
}

datasource<EventSchema>& Store() {
  static datasource<EventSchema>* ds = [] {
    Generate();
    auto* d = new datasource<EventSchema>;
    d->open(kPath, create_if_missing);
    return d;
  }();
  return *ds;
}

query<Event> Query(const wchar_t* filter) {
  return Loom::OPL::CreateQuery<Event, EventSchema>(filter, Store());
}

// `parameter` bound to `value` in the tool, then `sql`; the output is read
// and dropped.
void Sqlite3Tool(const std::string& parameter, const std::string& value, const std::string& sql) {
  std::string script;
  if (!parameter.empty()) script += ".parameter set :" + parameter + " " + value + "\n";
  script += sql + "\n";
  bench::Sqlite3Tool(kPath, script);
}

// The parameter name of a one-comparison condition.
template <class T>
std::string ParameterOf(const query<Event>& q) {
  return dynamic_cast<const oper<T>&>(*q.condition()).parameter_name();
}

void BM_Count_IndexedEquality(benchmark::State& state) {
  query<Event> q = Query(L"(TaskId == i'5')");
  unsigned n = 0;
  for (auto _ : state) n = q.count();
  state.counters["rows"] = n;
}

void BM_Sqlite3Tool_Count_IndexedEquality(benchmark::State& state) {
  query<Event> q = Query(L"(TaskId == i'5')");
  std::string sql = "select count(*) from PONDIXTable " + query<Event>::where_text(q.condition(), "") + ";";
  for (auto _ : state) Sqlite3Tool(ParameterOf<long long>(q), "5", sql);
}

void BM_Count_Like(benchmark::State& state) {
  query<Event> q = Query(L"(FileName like s'%user7/%')");
  unsigned n = 0;
  for (auto _ : state) n = q.count();
  state.counters["rows"] = n;
}

void BM_Sqlite3Tool_Count_Like(benchmark::State& state) {
  query<Event> q = Query(L"(FileName like s'%user7/%')");
  std::string sql = "select count(*) from PONDIXTable " + query<Event>::where_text(q.condition(), "") + ";";
  for (auto _ : state) Sqlite3Tool(ParameterOf<std::wstring>(q), "'%user7/%'", sql);
}

// One page of the event log's order through the snapshot, every row read
// into a record.
void BM_Page(benchmark::State& state) {
  query<Event> q = Query(L"{rowid,d}");
  unsigned offset = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    cursor<Event> c = q.all(offset, kPage);
    Event e;
    for (; !c.at_end(); c.next()) c.object(e);
    benchmark::DoNotOptimize(e.Date);
  }
}

void BM_Sqlite3Tool_Page(benchmark::State& state) {
  query<Event> q = Query(L"{rowid,d}");
  std::string sql = q.select_text(" limit " + std::to_string(kPage) + " offset " +
                                  std::to_string(state.range(0)));
  for (auto _ : state) Sqlite3Tool("", "", sql);
}

void BM_Sqlite3Tool_Start(benchmark::State& state) {
  for (auto _ : state) Sqlite3Tool("", "", "select 1;");
}

BENCHMARK(BM_Count_IndexedEquality)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3Tool_Count_IndexedEquality)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Count_Like)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3Tool_Count_Like)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page)->Arg(0)->Arg(500000)->Arg(995000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3Tool_Page)->Arg(0)->Arg(500000)->Arg(995000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3Tool_Start)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
