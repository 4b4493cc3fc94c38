// The desktop client's event history over an event log of 10,000 stored
// events of four kinds (threats, task state changes, object actions,
// quarantined objects): one page of all 10,000 read from the event database,
// each record decoded and its message lines rendered into a history row, and
// the same page exported as the history's text file. Beside them, the sqlite3
// command-line tool reads the same 10,000 rows (every column, the record
// bytes included) from the same file; its time includes starting the tool,
// measured alone as BM_Sqlite3Tool_Start. BM_Store_ReadOnly is the database's
// part alone (rows handed to a sink that keeps nothing).
//
// The file is generated once into /tmp and reused by later runs.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <benchmark/benchmark.h>

#include "admin_tools/qtgui/src/event_history.h"
#include "admin_tools/qtgui/src/settings.h"
#include "bench/sqlite3_tool.h"
#include "event_manager_iface/event_payloads.h"
#include "event_storage/src/db_storage.h"

namespace {

namespace ES = Vigil::EventStorage;
namespace VE = Vigil::Events;

constexpr int kRows = 10000;
const char* const kPath = "/tmp/halvgard_event_history_bench.db";
const char* const kExport = "/tmp/halvgard_event_history_bench.txt";

ES::Metadata Header(int n, ES::Severity::Type severity) {
  return ES::Metadata(1300000000ull + static_cast<unsigned long long>(n) * 7, n % 20, n % 1000,
                      ES::Metadata::TaskClass(256), L"task_" + std::to_wstring(n % 20), severity);
}

void Insert(ES::DBStorage& db, int n) {
  const VE::ObjectProcessingData object(
      L"/home/user" + std::to_wstring(n % 50) + L"/docs/file_" + std::to_wstring(n) + L".txt",
      VE::ObjectProcessedSource::LocalFile);
  switch (n % 4) {
    case 0:
      db.Insert(ES::ThreatDetectedEvent(ES::ThreatDetectedEventBox(
          Header(n, ES::Severity::Critical),
          VE::ThreatDetectedEventData(object, L"file.txt", L"EICAR-Test-File",
                                      Loom::Settings::VerdictType::Malware,
                                      Loom::Settings::DangerLevel::High, VE::DetectCertainty::Sure))));
      break;
    case 1:
      db.Insert(ES::TaskStateChangedEvent(ES::TaskStateChangedEventBox(
          Header(n, ES::Severity::Info),
          Loom::Events::Settings::TaskStateEventData(Loom::Settings::TaskStateReason::User,
                                                     Loom::Settings::TaskState::Started,
                                                     Loom::Settings::TaskState::Stopped))));
      break;
    case 2:
      db.Insert(ES::ObjectActionsCompletedEvent(ES::ObjectActionsCompletedEventBox(
          Header(n, ES::Severity::Warning),
          VE::ObjectActionsCompletedEventData(object, VE::ObjectActionsCompletedReason::Quarantined))));
      break;
    default:
      db.Insert(ES::ObjectAddedToQuarantine(ES::ObjectAddedToQuarantineBox(
          Header(n, ES::Severity::Info),
          Vigil::Quarantine::Server::Events::AddObject(
              n, 9, 1, object.FileName, Vigil::Events::Quarantine::ObjectType::Infected,
              Loom::Settings::DangerLevel::High, Loom::Settings::VerdictType::Malware,
              VE::DetectCertainty::Sure, 68))));
      break;
  }
}

ES::DBStorage& Storage() {
  static ES::DBStorage* storage = [] {
    auto* db = new ES::DBStorage(kPath);
    if (db->Count(L"") != static_cast<std::size_t>(kRows)) {
      delete db;
      std::remove(kPath);
      db = new ES::DBStorage(kPath);
      for (int n = 0; n < kRows; ++n) Insert(*db, n);
    }
    return db;
  }();
  return *storage;
}

class Discard : public ES::IObjectNotifier {
 public:
  std::size_t bytes = 0;
  void Receive(ES::ID_t, ES::ID_t, const ES::BinaryBuffer_t& record) override { bytes += record.size(); }
};

void BM_Store_ReadOnly(benchmark::State& state) {
  ES::DBStorage& db = Storage();
  for (auto _ : state) {
    Discard sink;
    if (db.Extract(sink, L"", 0, kRows) != static_cast<std::size_t>(kRows)) std::abort();
    benchmark::DoNotOptimize(sink.bytes);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_History_DecodeAndRender(benchmark::State& state) {
  ES::DBStorage& db = Storage();
  for (auto _ : state) {
    std::vector<VigilManager::EventHistoryEntry> entries;
    VigilManager::EventHistoryNotifier notifier(&entries);
    db.Extract(notifier, L"", 0, kRows);
    if (entries.size() != static_cast<std::size_t>(kRows)) std::abort();
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_History_Export(benchmark::State& state) {
  ES::DBStorage& db = Storage();
  for (auto _ : state) {
    std::vector<VigilManager::EventHistoryEntry> entries;
    VigilManager::EventHistoryNotifier notifier(&entries);
    db.Extract(notifier, L"", 0, kRows);
    QFile file(QString::fromLatin1(kExport));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) std::abort();
    QTextStream out(&file);
    if (!VigilManager::writeEventsHistory(out, entries)) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void Sqlite3Tool(const std::string& script) { bench::Sqlite3Tool(kPath, script); }

void BM_Sqlite3Tool_Start(benchmark::State& state) {
  Storage();
  for (auto _ : state) Sqlite3Tool("");
}

void BM_Sqlite3Tool_Read10000(benchmark::State& state) {
  Storage();
  const std::string script = "select * from PONDIXTable limit " + std::to_string(kRows) + ";\n";
  for (auto _ : state) Sqlite3Tool(script);
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_Store_ReadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_History_DecodeAndRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_History_Export)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3Tool_Start)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sqlite3Tool_Read10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The history's texts need the application (translators) and the
  // preferences' locale, as in the client.
  QCoreApplication application(argc, argv);
  Settings::get().langIndex = 0;
  Settings::get().setupLanguage();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
