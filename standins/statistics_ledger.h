// What the stand-in's statistics task counts, record by record: every scan
// that ended (a task's run, or a scan on request, task 0), every threat
// found (its name), every update run that ended (how), and every change of
// the quarantine. The statistics replies are sums over the records of a
// period, so every report agrees with the others and with the scans.
//
// The records live in memory and, when the ledger has a file, in its table
// there (SQLite 3, written as each record comes):
//   create table records (Kind int, Date int, TaskId int, RuntimeId int,
//     Name text, Value int, ScannedObjects int, ThreatsFound int, ...
//     CorruptedObjects int);          -- the twelve scan counters, in order
// Kind 1 a scan (the counters), 2 a threat (Name), 3 an update run (Value:
// the reason it ended), 4 a quarantine change (Value: QuarantineChange).
// Dates are seconds since the epoch. Dropping the statistics empties it.
#pragma once

#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Loom/settings/framework_enums.h"
#include "fabric/opl/datasource.h"
#include "statistics_iface/src/settings/statistics_types.h"

namespace Standins {

// The twelve scan counters: X(member).
#define STANDINS_SCAN_COUNTERS(X)                                                           \
  X(ScannedObjects) X(ThreatsFound) X(InfectedObjects) X(RiskwareObjects) X(SuspiciousObjects) \
  X(CuredObjects) X(MovedToQuarantine) X(RemovedObjects) X(NotCuredObjects) X(ScanErrors)    \
  X(PasswordProtectedObjects) X(CorruptedObjects)

class StatisticsLedger {
 public:
  enum class QuarantineChange { AutoSaved = 1, ManuallySaved = 2, Restored = 3, Removed = 4 };

  // A period: records dated from `begin` to `end`, both included.
  struct Period {
    long long begin = std::numeric_limits<long long>::min();
    long long end = std::numeric_limits<long long>::max();
  };

  struct UpdateTally {
    unsigned long long attempts = 0, successes = 0, manual_stops = 0, failures = 0;
    long long last_success = 0;  // 0: none
  };
  struct QuarantineTally {
    unsigned long long auto_saved = 0, manually_saved = 0, restored = 0, removed = 0;
  };

  // Keeps the records in the file at `path` too (created when missing, its
  // records read back); an empty path keeps them in memory only. Throws the
  // database's errors when the file cannot be opened or read.
  explicit StatisticsLedger(const std::string& path = std::string());
  ~StatisticsLedger();
  StatisticsLedger(const StatisticsLedger&) = delete;
  StatisticsLedger& operator=(const StatisticsLedger&) = delete;

  // Each record is stored before it counts: these throw the database's error
  // when it cannot be, and the record is then not counted.
  void RecordScan(long long date, unsigned long long task_id, unsigned long long runtime_id,
                  const Vigil::Statistics::ScanCounters& counters,
                  const std::vector<std::wstring>& threats);
  void RecordUpdate(long long date, unsigned long long task_id, unsigned long long runtime_id,
                    Loom::Settings::TaskStateReason::Type reason);
  void RecordQuarantine(long long date, QuarantineChange change);
  // Forgets every record.
  void Drop();

  // The largest runtime identifier of a recorded run (0 when none).
  unsigned long long LastRuntimeId() const;

  // The scans of the period, of one task and of one run when given.
  Vigil::Statistics::ScanCounters Scans(const Period& period,
                                        std::optional<unsigned long long> task_id = std::nullopt,
                                        std::optional<unsigned long long> runtime_id = std::nullopt) const;
  // The `count` threat names found most often in the period, with how often:
  // most first, names in order among equals. A count of 0 or less lists
  // none.
  std::vector<std::pair<std::wstring, unsigned long long>> TopThreats(const Period& period,
                                                                      long long count) const;
  UpdateTally Updates(const Period& period,
                      std::optional<unsigned long long> task_id = std::nullopt) const;
  QuarantineTally Quarantine(const Period& period) const;

  // One row of the table.
  struct Row : fabric::opl::persistent<Row> {
    int Kind = 0;
    long long Date = 0;
    long long TaskId = 0;
    long long RuntimeId = 0;
    std::wstring Name;
    int Value = 0;
#define STANDINS_COUNTER_MEMBER_(name) long long name = 0;
    STANDINS_SCAN_COUNTERS(STANDINS_COUNTER_MEMBER_)
#undef STANDINS_COUNTER_MEMBER_
  };
  struct Schema : fabric::opl::schema<Schema> {
    Schema();
  };

 private:
  enum Kind { kScan = 1, kThreat = 2, kUpdate = 3, kQuarantine = 4 };

  // Stores the rows in one transaction, then counts them.
  void Add(std::vector<Row> rows);

  mutable std::mutex mutex_;
  std::vector<Row> rows_;                              // guarded by mutex_
  std::optional<fabric::opl::datasource<Schema>> db_;  // guarded by mutex_
};

}  // namespace Standins
