// The desktop client's event log tab filled with 10,000 rows, as "Show all
// records" does: the count and the extraction of 10,000 stored events over
// the product's socket (the stand-in product, served in this process on its
// own threads), each record decoded and its message rendered, and the table
// filled and sorted. BM_LogTab_Page100 is the usual page of 100. Beside them,
// the sqlite3 command-line tool reads the same 10,000 rows (every column,
// the record bytes included) from the same database file; its time includes
// starting the tool, measured alone as BM_Sqlite3Tool_Start.
//
// The fill runs on the GUI thread, which handles no other event meanwhile:
// the counter gui_blocked_ms is the longest single fill, the time the window
// would not answer (measured, not asserted).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <benchmark/benchmark.h>

#include "admin_tools/admin_facade/admin_facade.h"
#include "admin_tools/admin_facade/testing/standin_product.h"
#include "admin_tools/qtgui/src/settings.h"
#include "admin_tools/qtgui/src/testing/event_log_copies.h"
#include "admin_tools/qtgui/src/vigil_manager.h"
#include "admin_tools/qtgui/src/widgets/log_tab.h"
#include "bench/sqlite3_tool.h"
#include "event_manager_iface/event_payloads.h"

namespace {

namespace ES = Vigil::EventStorage;
namespace VE = Vigil::Events;

constexpr int kRows = 10000;
constexpr int kKinds = 4;

ES::Metadata Header(int n, ES::Severity::Type severity) {
  return ES::Metadata(1300000000ull + static_cast<unsigned long long>(n) * 7, n % 20, n % 1000,
                      ES::Metadata::TaskClass(256), L"task_" + std::to_wstring(n % 20), severity);
}

// Four kinds of event (threat, task state change, object actions, object
// quarantined), each stored once and copied to a quarter of the rows.
void FillLog(admin_facade_testing::StandinProduct& product) {
  const VE::ObjectProcessingData object(L"/home/user7/docs/file_7.txt",
                                        VE::ObjectProcessedSource::LocalFile);
  Standins::EventStorageService& log = *product.events;
  log.Append(ES::ThreatDetectedEvent(ES::ThreatDetectedEventBox(
      Header(0, ES::Severity::Critical),
      VE::ThreatDetectedEventData(object, L"file_7.txt", L"EICAR-Test-File",
                                  Loom::Settings::VerdictType::Malware,
                                  Loom::Settings::DangerLevel::High, VE::DetectCertainty::Sure))));
  log.Append(ES::TaskStateChangedEvent(ES::TaskStateChangedEventBox(
      Header(1, ES::Severity::Info),
      Loom::Events::Settings::TaskStateEventData(Loom::Settings::TaskStateReason::User,
                                                 Loom::Settings::TaskState::Started,
                                                 Loom::Settings::TaskState::Stopped))));
  log.Append(ES::ObjectActionsCompletedEvent(ES::ObjectActionsCompletedEventBox(
      Header(2, ES::Severity::Warning),
      VE::ObjectActionsCompletedEventData(object, VE::ObjectActionsCompletedReason::Quarantined))));
  log.Append(ES::ObjectAddedToQuarantine(ES::ObjectAddedToQuarantineBox(
      Header(3, ES::Severity::Info),
      Vigil::Quarantine::Server::Events::AddObject(
          3, 9, 1, object.FileName, Vigil::Events::Quarantine::ObjectType::Infected,
          Loom::Settings::DangerLevel::High, Loom::Settings::VerdictType::Malware,
          VE::DetectCertainty::Sure, 68))));
  for (int id = 1; id <= kKinds; ++id)
    qtgui_testing::CopyStoredEvent(product.folder / "events.db", id, kRows / kKinds - 1);
}

// Made on first use; main ends it, which removes its folder.
std::unique_ptr<admin_facade_testing::StandinProduct>& Held() {
  static std::unique_ptr<admin_facade_testing::StandinProduct> product;
  return product;
}
admin_facade_testing::StandinProduct& Product() {
  if (!Held()) {
    Held() = std::make_unique<admin_facade_testing::StandinProduct>();
    FillLog(*Held());
  }
  return *Held();
}

void Fill(benchmark::State& state, int pageIndex, int rows) {
  Product();
  LogTab tab;
  tab.eventsFilter->setCurrentIndex(0);
  tab.recordsPerPage->setCurrentIndex(pageIndex);
  double longest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    tab.refresh();
    longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - start).count());
    if (tab.logTree->rowCount() != rows) std::abort();
  }
  state.counters["gui_blocked_ms"] = longest;
  state.SetItemsProcessed(state.iterations() * rows);
}

// The two requests of one load alone: the count, and a page of 100.
void BM_Count(benchmark::State& state) {
  Product();
  for (auto _ : state)
    if (VigilManager::getEventsHistorySize("") != static_cast<std::uint64_t>(kRows)) std::abort();
}
void BM_Extract100(benchmark::State& state) {
  Product();
  std::vector<VigilManager::EventHistoryEntry> entries;
  for (auto _ : state)
    if (!VigilManager::getEventsHistory(0, 100, entries, VigilManager::newestFirst(""))) std::abort();
}

void BM_LogTab_Fill10000(benchmark::State& state) { Fill(state, 3, kRows); }
void BM_LogTab_Page100(benchmark::State& state) { Fill(state, 0, 100); }

// `script` fed to the tool on the stand-in's database file.
void Sqlite3Tool(const std::string& script) {
  bench::Sqlite3Tool(Product().folder.path() + "/events.db", script);
}

void BM_Sqlite3Tool_Start(benchmark::State& state) {
  for (auto _ : state) Sqlite3Tool("");
}

void BM_Sqlite3Tool_Read10000(benchmark::State& state) {
  const std::string script =
      "select * from PONDIXTable order by Date desc limit " + std::to_string(kRows) + ";\n";
  for (auto _ : state) Sqlite3Tool(script);
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_Count)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Extract100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LogTab_Fill10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LogTab_Page100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sqlite3Tool_Start)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sqlite3Tool_Read10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The tab's widgets on the offscreen platform unless a display is asked for.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  Settings::get().langIndex = 0;
  Settings::get().setupLanguage();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Vigil::AdminFacade::get()->resetClients();
  Held().reset();
  return 0;
}
