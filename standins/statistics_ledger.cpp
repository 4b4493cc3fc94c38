#include "standins/statistics_ledger.h"

#include <algorithm>
#include <map>

#include "fabric/opl/schema.h"
#include "fabric/opl/trans.h"

namespace Standins {

namespace {

using TaskStateReason = Loom::Settings::TaskStateReason;

bool Within(const StatisticsLedger::Period& period, long long date) {
  return period.begin <= date && date <= period.end;
}

}  // namespace

StatisticsLedger::Schema::Schema() {
  auto table = fabric::opl::table<Row, Schema>("records", this);
  table.field(&Row::Kind, "Kind", false)
      .field(&Row::Date, "Date", false)
      .field(&Row::TaskId, "TaskId", false)
      .field(&Row::RuntimeId, "RuntimeId", false)
      .field(&Row::Name, "Name", false)
      .field(&Row::Value, "Value", false);
#define STANDINS_COUNTER_COLUMN_(name) table.field(&Row::name, #name, false);
  STANDINS_SCAN_COUNTERS(STANDINS_COUNTER_COLUMN_)
#undef STANDINS_COUNTER_COLUMN_
}

StatisticsLedger::StatisticsLedger(const std::string& path) {
  if (path.empty()) return;
  db_.emplace();
  db_->open(path, fabric::opl::create_if_missing);
  fabric::opl::cursor<Row> cursor = db_->select<Row>().all();
  for (; !cursor.at_end(); cursor.next()) {
    Row row;
    cursor.object(row);
    rows_.push_back(row);
  }
}

StatisticsLedger::~StatisticsLedger() {
  try {
    if (db_) db_->close();
  } catch (...) {
  }
}

void StatisticsLedger::Add(std::vector<Row> rows) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (db_) {
    fabric::opl::trans transaction(*db_, true);
    for (Row& row : rows) db_->insert(&row);
    transaction.commit();
  }
  rows_.insert(rows_.end(), rows.begin(), rows.end());
}

void StatisticsLedger::RecordScan(long long date, unsigned long long task_id,
                                  unsigned long long runtime_id,
                                  const Vigil::Statistics::ScanCounters& counters,
                                  const std::vector<std::wstring>& threats) {
  Row scan;
  scan.Kind = kScan;
  scan.Date = date;
  scan.TaskId = static_cast<long long>(task_id);
  scan.RuntimeId = static_cast<long long>(runtime_id);
#define STANDINS_COUNTER_IN_(name) scan.name = static_cast<long long>(counters.name);
  STANDINS_SCAN_COUNTERS(STANDINS_COUNTER_IN_)
#undef STANDINS_COUNTER_IN_
  std::vector<Row> rows{scan};
  for (const std::wstring& name : threats) {
    Row threat;
    threat.Kind = kThreat;
    threat.Date = date;
    threat.TaskId = scan.TaskId;
    threat.RuntimeId = scan.RuntimeId;
    threat.Name = name;
    rows.push_back(threat);
  }
  Add(std::move(rows));
}

void StatisticsLedger::RecordUpdate(long long date, unsigned long long task_id,
                                    unsigned long long runtime_id, TaskStateReason::Type reason) {
  Row row;
  row.Kind = kUpdate;
  row.Date = date;
  row.TaskId = static_cast<long long>(task_id);
  row.RuntimeId = static_cast<long long>(runtime_id);
  row.Value = reason;
  Add({row});
}

void StatisticsLedger::RecordQuarantine(long long date, QuarantineChange change) {
  Row row;
  row.Kind = kQuarantine;
  row.Date = date;
  row.Value = static_cast<int>(change);
  Add({row});
}

void StatisticsLedger::Drop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (db_) db_->remove<Row>(nullptr);
  rows_.clear();
}

unsigned long long StatisticsLedger::LastRuntimeId() const {
  std::lock_guard<std::mutex> lock(mutex_);
  long long last = 0;
  for (const Row& row : rows_) last = std::max(last, row.RuntimeId);
  return static_cast<unsigned long long>(last);
}

Vigil::Statistics::ScanCounters StatisticsLedger::Scans(
    const Period& period, std::optional<unsigned long long> task_id,
    std::optional<unsigned long long> runtime_id) const {
  Vigil::Statistics::ScanCounters sum;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Row& row : rows_) {
    if (row.Kind != kScan || !Within(period, row.Date)) continue;
    if (task_id && row.TaskId != static_cast<long long>(*task_id)) continue;
    if (runtime_id && row.RuntimeId != static_cast<long long>(*runtime_id)) continue;
#define STANDINS_COUNTER_SUM_(name) sum.name += static_cast<unsigned long long>(row.name);
    STANDINS_SCAN_COUNTERS(STANDINS_COUNTER_SUM_)
#undef STANDINS_COUNTER_SUM_
  }
  return sum;
}

std::vector<std::pair<std::wstring, unsigned long long>> StatisticsLedger::TopThreats(
    const Period& period, long long count) const {
  std::map<std::wstring, unsigned long long> found;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Row& row : rows_)
      if (row.Kind == kThreat && Within(period, row.Date)) ++found[row.Name];
  }
  std::vector<std::pair<std::wstring, unsigned long long>> top(found.begin(), found.end());
  std::stable_sort(top.begin(), top.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  top.resize(std::min<std::size_t>(top.size(), count > 0 ? static_cast<std::size_t>(count) : 0));
  return top;
}

StatisticsLedger::UpdateTally StatisticsLedger::Updates(
    const Period& period, std::optional<unsigned long long> task_id) const {
  UpdateTally tally;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Row& row : rows_) {
    if (row.Kind != kUpdate || !Within(period, row.Date)) continue;
    if (task_id && row.TaskId != static_cast<long long>(*task_id)) continue;
    ++tally.attempts;
    switch (row.Value) {
      case TaskStateReason::Completion:
        ++tally.successes;
        tally.last_success = std::max(tally.last_success, row.Date);
        break;
      case TaskStateReason::User:
        ++tally.manual_stops;
        break;
      default:
        ++tally.failures;
        break;
    }
  }
  return tally;
}

StatisticsLedger::QuarantineTally StatisticsLedger::Quarantine(const Period& period) const {
  QuarantineTally tally;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Row& row : rows_) {
    if (row.Kind != kQuarantine || !Within(period, row.Date)) continue;
    switch (static_cast<QuarantineChange>(row.Value)) {
      case QuarantineChange::AutoSaved: ++tally.auto_saved; break;
      case QuarantineChange::ManuallySaved: ++tally.manually_saved; break;
      case QuarantineChange::Restored: ++tally.restored; break;
      case QuarantineChange::Removed: ++tally.removed; break;
    }
  }
  return tally;
}

}  // namespace Standins
