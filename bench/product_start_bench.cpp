// The stand-in product's start over a data folder whose statistics hold a
// history of 100,000 and 1,000,000 records (a month of a busy product's
// scans, threats and update runs), each beside the start over the same
// folder with no history, in the same run: the time of a start (the product
// made, its tasks running, then closed) and the heap it holds once started
// (mallinfo2's bytes in use, mapped blocks included, after minus before). A start that read its
// whole history would grow with it; one that asks its file grows with
// neither. Beside them, one answer over the whole history (the on-demand
// scans' sums, which `-S --get-stat ODS` asks for), which does read every
// scan record.
//
// The folders are made once under /tmp and reused by later runs (the
// history is written straight into the records table, in one transaction,
// with the table's own columns, and summed by the hour by the first start).
#include <malloc.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "fabric/dblite/dblite.h"
#include "standins/data_folder.h"
#include "standins/product.h"
#include "standins/statistics_ledger.h"

namespace {

namespace dblite = fabric::dblite;

const std::string kRoot = "/tmp/halvgard_product_start_bench";

// The data folder with `rows` records of history, made when missing: nine
// in ten a scan of task 3 (20 objects), one in ten a threat, one in a
// hundred an update run instead of a scan; a minute apart, ending now.
std::string Folder(long rows) {
  const std::string folder = kRoot + "/" + std::to_string(rows);
  const std::string done = folder + "/made";
  if (std::filesystem::exists(done)) return folder;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  { Standins::StatisticsLedger ledger(folder + "/" + Standins::kStatisticsFile); }
  if (rows > 0) {
    dblite::connection<char> db(folder + "/" + Standins::kStatisticsFile, dblite::off);
    dblite::transaction<dblite::connection<char>> fill(db, true);
    dblite::command<char> insert(
        db,
        "with recursive n(i) as (select 0 union all select i + 1 from n where i + 1 < :rows) "
        "insert into records (Kind, Date, TaskId, RuntimeId, Name, Value, ScannedObjects, "
        "ThreatsFound, InfectedObjects, RiskwareObjects, SuspiciousObjects, CuredObjects, "
        "MovedToQuarantine, RemovedObjects, NotCuredObjects, ScanErrors, "
        "PasswordProtectedObjects, CorruptedObjects) "
        "select case when i % 10 = 0 then 2 when i % 100 = 1 then 3 else 1 end, "
        "strftime('%s', 'now') - (:rows - i) * 60, case when i % 100 = 1 then 6 else 3 end, "
        "1000 + i, case when i % 10 = 0 then 'HALVGARD-TEST-THREAT' else '' end, "
        "case when i % 100 = 1 then 2 else 0 end, 20, i % 10 = 2, i % 10 = 2, 0, 0, 0, 0, 0, "
        "i % 10 = 2, i % 7 = 0, 0, 0 from n;");
    insert["rows"] = static_cast<long long>(rows);
    dblite::command<char>::execute(insert);
    // Summed by the hour at the next open, as an earlier version's file is.
    db.execute("drop table if exists hours;");
    fill.commit();
  }
  {
    // The first start lays out the rest of the folder (settings, log,
    // quarantine), so every measured start reads what it finds.
    Standins::ProductOptions options;
    options.data = Standins::DataFolder::Open(folder);
    Standins::Product(options).Close();
  }
  std::fclose(std::fopen(done.c_str(), "w"));
  return folder;
}

// The heap in use, its large blocks (mapped apart) included.
std::size_t HeapInUse() {
  const struct mallinfo2 heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

// arg 0: the rows of history.
void BM_ProductStart(benchmark::State& state) {
  const std::string folder = Folder(state.range(0));
  Standins::ProductOptions options;
  options.data = Standins::DataFolder::Open(folder);
  double held = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    Standins::Product product(options);
    held = static_cast<double>(HeapInUse()) - static_cast<double>(before);
    benchmark::DoNotOptimize(product.Ledger()->LastRuntimeId());
    product.Close();
  }
  state.counters["heap_held"] = benchmark::Counter(held, benchmark::Counter::kDefaults,
                                                   benchmark::Counter::kIs1024);
}
BENCHMARK(BM_ProductStart)->Arg(0)->Arg(100000)->Arg(0)->Arg(1000000)->Unit(benchmark::kMillisecond);

// arg 0: the rows of history.
void BM_WholeHistorySums(benchmark::State& state) {
  const std::string folder = Folder(state.range(0));
  Standins::StatisticsLedger ledger(folder + "/" + Standins::kStatisticsFile);
  for (auto _ : state)
    benchmark::DoNotOptimize(ledger.Scans(Standins::StatisticsLedger::Period()).ScannedObjects);
}
BENCHMARK(BM_WholeHistorySums)->Arg(0)->Arg(100000)->Arg(0)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
