// One full refresh of the desktop client's main window on its protection tab,
// as the 5 s timer and every show run it, against the stand-in product laid
// out as installed (served in this process on its own threads, reached over
// its sockets the way the client finds the installed one): the product
// information, the update statistics, task 8, the quarantine's size, the task
// list, the schedules of the listed tasks, the two scans' histories (1,000
// state changes each in the event log) and their runs' counters. Beside it,
// a bare round trip to the same stand-in (the product information alone).
//
// Counters per refresh: service_calls, the requests the product received;
// discoveries, the business-logic addresses asked of the supervisor (the
// facade finds the address once and keeps its clients and their connections
// while they work, so a healthy refresh asks none). The bare round trip
// reports the same counters. The refresh must stay far below the 5 s period.
#include <memory>

#include <QApplication>
#include <benchmark/benchmark.h>

#include "admin_tools/admin_facade/admin_facade.h"
#include "admin_tools/admin_facade/testing/standin_product.h"
#include "admin_tools/qtgui/src/settings.h"
#include "admin_tools/qtgui/src/testing/event_log_copies.h"
#include "admin_tools/qtgui/src/vigil_manager.h"
#include "admin_tools/qtgui/src/widgets/dashboard.h"
#include "admin_tools/qtgui/src/widgets/utils.h"

namespace {

namespace ES = Vigil::EventStorage;
using TS = Loom::Settings::TaskState;
using TSR = Loom::Settings::TaskStateReason;

constexpr int kHistoryRows = 1000;

// 1,000 state changes of each scan task, the newest a completion.
void FillHistories(admin_facade_testing::StandinProduct& product) {
  int instance = 0;
  for (int task : {9, 15}) {
    const ES::Metadata header(1700000000ull, task, 1000 + task, ES::Metadata::TaskClass(256), L"scan",
                              ES::Metadata::SeverityType(1));
    product.events->Append(ES::TaskStateChangedEvent(ES::TaskStateChangedEventBox(
        header, Loom::Events::Settings::TaskStateEventData(TSR::User, TS::Stopped, TS::Suspended))));
    qtgui_testing::CopyStoredEvent(product.folder / "events.db", ++instance, kHistoryRows - 1);
    instance += kHistoryRows - 1;
  }
}

std::unique_ptr<admin_facade_testing::StandinProduct>& Held() {
  static std::unique_ptr<admin_facade_testing::StandinProduct> product;
  return product;
}

admin_facade_testing::StandinProduct& Product() {
  if (!Held()) {
    Held() = std::make_unique<admin_facade_testing::StandinProduct>(true);
    auto replies = Held()->statistics->Get();
    replies.info.AVProductInstallationDate = 1700000000;
    replies.update.CurrentAVBasesDate = 1700000000;
    Held()->statistics->Set(replies);
    unsigned long long run = 0;
    Held()->model->Start(8, run);
    Vigil::Settings::Schedule::ScheduleSettings rule;
    rule.RuleType = Vigil::Settings::Schedule::StartRuleType::PS;
    Held()->model->SetSchedule(9, rule);
    FillHistories(*Held());
  }
  return *Held();
}

void BM_MainWindowRefresh(benchmark::State& state) {
  admin_facade_testing::StandinProduct& product = Product();
  DashBoard::Options options;
  options.trayAvailable = [] { return false; };
  options.waitASecond = [] {};
  DashBoard board(options);
  board.refresh(true);
  if (board.avStateLabel->text() != "Your computer is protected" || board.avTab->taskTree->topLevelItemCount() != 1)
    state.SkipWithError("the refresh did not read the product");
  const std::size_t calls = product.Received();
  const int discoveries = product.supervisor.BLAddressRequests();
  for (auto _ : state) board.refresh(true);
  state.counters["service_calls"] = benchmark::Counter(
      double(product.Received() - calls), benchmark::Counter::kAvgIterations);
  state.counters["discoveries"] = benchmark::Counter(
      double(product.supervisor.BLAddressRequests() - discoveries), benchmark::Counter::kAvgIterations);
  board.hide();
}

void BM_BareRoundTrip(benchmark::State& state) {
  admin_facade_testing::StandinProduct& product = Product();
  VigilManager::AVProductInfo info;
  const std::size_t calls = product.Received();
  const int discoveries = product.supervisor.BLAddressRequests();
  for (auto _ : state)
    if (!VigilManager::getProductInfo(info)) state.SkipWithError("no product information");
  state.counters["service_calls"] = benchmark::Counter(
      double(product.Received() - calls), benchmark::Counter::kAvgIterations);
  state.counters["discoveries"] = benchmark::Counter(
      double(product.supervisor.BLAddressRequests() - discoveries), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_MainWindowRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  utils::registerImages();
  Settings::get().langIndex = 0;
  Settings::get().setupLanguage();
  utils::setScheduleCalls({&VigilManager::getTaskSchedule, &VigilManager::scheduleQuery});
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Vigil::AdminFacade::get()->resetClients();
  Held().reset();
  return 0;
}
