#include "standins/product.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <exception>
#include <stdexcept>
#include <utility>

#include "common_files/conv.h"
#include "standins/desktop_tasks.h"
#include "standins/fresh_settings.h"
#include "standins/scan_service.h"
#include "standins/settings_file.h"
#include "standins/store_failure.h"

namespace Standins {

namespace {

// Counts a run that ended: a scan's counters and threats, an update's end.
void Count(StatisticsLedger& ledger, const EndedRun& run) {
  using TC = BLIface::Task::TaskClass;
  if (run.task_class == TC::ODS) {
    Vigil::Statistics::ScanCounters counters;
    counters.ScannedObjects = run.counters.scanned;
    counters.ThreatsFound = run.counters.threats;
    counters.InfectedObjects = run.counters.threats;
    counters.ScanErrors = run.counters.errors;
    ledger.RecordScan(run.end, run.persistent_id, run.runtime_id, counters,
                      run.counters.threat_names);
  } else if (run.task_class == TC::Update) {
    ledger.RecordUpdate(run.end, run.persistent_id, run.runtime_id, run.reason);
  }
}

// "YYYY-MM-DD HH:MM:SS UTC" of `seconds` since the epoch.
std::string UtcText(long long seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  char text[32] = "";
  if (::gmtime_r(&time, &utc) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc) == 0)
    return std::to_string(seconds);
  return text;
}

}  // namespace

Product::Product(ProductOptions options)
    : data_(std::move(options.data)), model_(std::make_shared<ProductModel>()) {
  if (!data_) throw std::invalid_argument("the product needs a data folder");
  // What is configured: as kept, or the preset tasks kept from now on.
  const std::optional<std::string> kept = data_->Read(kSettingsFile);
  if (kept) {
    SettingsFile file;
    try {
      file = ReadSettingsFile(*kept);
    } catch (const std::exception& e) {
      throw std::runtime_error(*data_ / kSettingsFile + ": " + e.what());
    }
    const BLIface::Settings::CommandError loaded = model_->Load(file);
    if (!loaded.IsOk())
      throw std::runtime_error(*data_ / kSettingsFile + ": " +
                               CommonFiles::conv::ConvertWString()(loaded.Message));
  }
  const auto data = data_;
  const ProductModel::Saver save = [data](const SettingsFile& file) {
    data->Replace(kSettingsFile, WriteSettingsFile(file));
  };
  if (!kept) {
    // A fresh product: its tasks in the layout asked for, with what a product
    // needs to run where the settings' defaults leave it empty.
    SettingsFile fresh = options.desktop_tasks ? DesktopTasks() : model_->Settings();
    FillFreshSettings(fresh, *data_);
    const BLIface::Settings::CommandError laid_out = model_->Load(fresh);
    if (!laid_out.IsOk())
      throw std::runtime_error("the fresh product's tasks: " +
                               CommonFiles::conv::ConvertWString()(laid_out.Message));
    save(model_->Settings());
  }
  model_->SetSaver(save);

  // The trace goes where the product's settings say, from the start on.
  const std::wstring trace_folder = model_->GetProductSettings().TraceFolder;
  trace_ = trace_folder.empty() ? std::make_shared<const ProductTrace>()
                                : std::make_shared<const ProductTrace>(
                                      CommonFiles::conv::ConvertWString()(trace_folder));

  // Runs are numbered on from the last one counted, so the runs of two
  // starts never share a runtime identifier in the statistics.
  ledger_ = std::make_shared<StatisticsLedger>(*data_ / kStatisticsFile, trace_);
  model_->SetNextRuntimeId(ledger_->LastRuntimeId() + 1);

  store_ = std::make_shared<QuarantineStore>(*data_ / kQuarantineFile,
                                             *data_ / kQuarantineContents);
  events_ = StartEventManager(*model_);
  events_->SetDelivery(options.delivery);
  event_log_ = MakeEventStorageService(*model_, *data_ / kEventLogFile);
  outlet_ = std::make_shared<const EventOutlet>(events_, event_log_, trace_);
  // A run that ended and could not be counted is said in the log, by the
  // run's task error event, before the log hears of the run's end.
  model_->SetRunEndSink([ledger = ledger_, outlet = outlet_](const EndedRun& run) {
    try {
      Count(*ledger, run);
    } catch (const std::exception& e) {
      // The run has ended all the same; only the statistics task lost it
      // (traced and marked by the ledger).
      if (run.task_class == BLIface::Task::TaskClass::ODS)
        outlet->Raise<Vigil::EventStorage::ODSTaskErrorEvent>(
            EventOrigin{run.persistent_id, run.runtime_id, run.task_class, run.task_name},
            Vigil::Events::ODSTaskErrorEventData(
                Vigil::Events::ODSTaskErrorReason::Unknown,
                CommonFiles::conv::ConvertStringW()(
                    NotCountedText(FailureText(ledger->Path(), e)))));
    }
  });
  quarantine_ = StartQuarantine(*model_, store_, ledger_);
  StatisticsService::Sources sources;
  sources.ledger = ledger_;
  sources.quarantine = store_;
  statistics_ = StartStatistics(model_, sources);
  bl_ = std::make_shared<BLService>(model_);
  bl_->Scans().SetOutlets(
      {store_, ledger_, outlet_, TaskOrigin(*model_, BLIface::Task::TaskClass::Quarantine)});
  bl_->Scans().SetPace(options.scan_pace.per_object);
  operations_ = std::make_shared<ProductOperationsService>(model_);
  runner_ = TaskRunner::Attach(model_, {events_, event_log_, trace_}, options.pace);
  TellCutScans();

  // Installed at the first start: the date is kept in the folder.
  long long installed = 0;
  const std::optional<std::string> kept_date = data_->Read(kInstallationFile);
  if (kept_date) installed = std::atoll(kept_date->c_str());
  if (installed <= 0) {
    installed = static_cast<long long>(::time(nullptr));
    data_->Replace(kInstallationFile, std::to_string(installed) + "\n");
  }
  StatisticsService::Replies replies = statistics_->Get();
  replies.info.AVProductInstallationDate = installed;
  statistics_->Set(replies);

  if (options.desktop_tasks) {
    unsigned long long run = 0;
    for (const auto& task : model_->Tasks())
      if (task.Class == BLIface::Task::TaskClass::OAS) model_->Start(task.TaskId.Id, run);
  }
}

void Product::TellCutScans() {
  std::vector<long long> cut;
  try {
    cut = ledger_->TakeCutScans();
  } catch (const std::exception& e) {
    // Kept for the next start.
    trace_->Warning("the scans on request cut off by the last stop are not told: " +
                    TraceText(e));
    return;
  }
  for (const long long begun : cut) {
    const std::string text = "A scan on request begun at " + UtcText(begun) +
                             " was not counted in the statistics: the product stopped during "
                             "it, and what it found is in the event log only.";
    trace_->Warning(text);
    outlet_->Raise<Vigil::EventStorage::ODSTaskErrorEvent>(
        ScanOnRequestOrigin(),
        Vigil::Events::ODSTaskErrorEventData(Vigil::Events::ODSTaskErrorReason::Unknown,
                                             CommonFiles::conv::ConvertStringW()(text)));
  }
}

Product::~Product() { Close(); }

void Product::Close() {
  if (bl_) bl_->Scans().Close();
  if (runner_) runner_->Close();
}

std::vector<std::shared_ptr<IService>> Product::Services() const {
  return {bl_, events_, quarantine_, statistics_, event_log_, operations_};
}

}  // namespace Standins
