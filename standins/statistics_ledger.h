// What the stand-in's statistics task counts, record by record: every scan
// that ended (a task's run, or a scan on request, task 0), every threat
// found (its name), every update run that ended (how), and every change of
// the quarantine. The statistics replies are sums over the records of a
// period, so every report agrees with the others and with the scans.
//
// The records live in an SQLite 3 file (or a database in memory, without
// a file), written as each record comes, and every answer is asked of it,
// so that neither the memory nor the start of a product grows with its
// history. Two tables: every record, and its sums by the hour, kept in the
// same transaction, so that an answer over a period reads the hours it
// covers whole and only the records of the two hours at its ends:
//   create table records (Kind int, Date int, TaskId int, RuntimeId int,
//     Name text, Value int, ScannedObjects int, ThreatsFound int, ...
//     CorruptedObjects int);          -- the twelve scan counters, in order
//     indexes (Kind, Date), (RuntimeId)
//   create table hours (Kind int, Hour int, TaskId int, Name text,
//     Value int, Records int, LastDate int, ScannedObjects int, ...);
//     unique index (Kind, Hour, TaskId, Name, Value)
// Kind 1 a scan (the counters), 2 a threat (Name), 3 an update run (Value:
// the reason it ended), 4 a quarantine change (Value: QuarantineChange), 5 a
// scan on request that has begun and is not counted yet (no hour). Dates
// are seconds since the epoch, Hour the date / 3600; Records counts the
// records of the hour with that key, LastDate is the latest of them. A file
// without the hours table (an earlier version's) gets it filled from its
// records once, at its first open. Dropping the statistics empties both.
//
// A record that cannot be stored (a full disk) is not counted, and the
// statistics are incomplete from then on (incomplete_mark.h,
// "<file>.incomplete"), until they are dropped; the failure goes to the
// product's trace.
#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Loom/settings/framework_enums.h"
#include "common_files/mutex.h"
#include "fabric/dblite/dblite.h"
#include "fabric/opl/datasource.h"
#include "standins/incomplete_mark.h"
#include "standins/product_trace.h"
#include "statistics_iface/src/settings/statistics_types.h"

namespace Standins {

// The twelve scan counters: X(member).
#define STANDINS_SCAN_COUNTERS(X)                                                           \
  X(ScannedObjects) X(ThreatsFound) X(InfectedObjects) X(RiskwareObjects) X(SuspiciousObjects) \
  X(CuredObjects) X(MovedToQuarantine) X(RemovedObjects) X(NotCuredObjects) X(ScanErrors)    \
  X(PasswordProtectedObjects) X(CorruptedObjects)

// The text of the task error event that tells of a scan (a run, or a scan
// on request) the statistics could not count:
// "The scan was not counted in the statistics: <reason>".
std::string NotCountedText(const std::string& reason);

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

  // The records of the file at `path` (created when missing, an incomplete
  // mark left beside it taken up); an empty path keeps them in a database in
  // memory. Failures to store are traced into `trace` (standard error when
  // empty). Throws the database's errors when the file cannot be opened.
  explicit StatisticsLedger(const std::string& path = std::string(),
                            std::shared_ptr<const ProductTrace> trace = nullptr);
  ~StatisticsLedger();
  StatisticsLedger(const StatisticsLedger&) = delete;
  StatisticsLedger& operator=(const StatisticsLedger&) = delete;

  // Each record is stored before it counts: these throw the database's error
  // when it cannot be (traced, the statistics marked incomplete), and the
  // record is then not counted. A scan is stored in one transaction with its
  // threats, the objects it moved into the quarantine (AutoSaved changes)
  // and the end of its begun record (Begin), so it counts whole or not at
  // all.
  void RecordScan(long long date, unsigned long long task_id, unsigned long long runtime_id,
                  const Vigil::Statistics::ScanCounters& counters,
                  const std::vector<std::wstring>& threats, unsigned long long quarantined = 0,
                  std::optional<long long> begun = std::nullopt);
  void RecordUpdate(long long date, unsigned long long task_id, unsigned long long runtime_id,
                    Loom::Settings::TaskStateReason::Type reason);
  void RecordQuarantine(long long date, QuarantineChange change);
  // A scan on request that has begun on `date` and whose record comes later
  // (RecordScan with what this returns): until then the begun record stays,
  // so that a product killed in between finds it at its next start
  // (TakeCutScans). Throws as the records do.
  long long Begin(long long date);
  // The dates of the scans on request that began and were never recorded
  // (the product ended in between); forgets them.
  std::vector<long long> TakeCutScans();
  // Forgets every record; the statistics are complete again.
  void Drop();

  // Whether a record could not be stored since the last drop.
  bool Incomplete() const;
  // The file's path (":memory:" without a file).
  const std::string& Path() const { return path_; }

  // The largest runtime identifier of a recorded run (0 when none).
  unsigned long long LastRuntimeId() const;

  // The scans of the period, of one task and of one run when given.
  Vigil::Statistics::ScanCounters Scans(const Period& period,
                                        std::optional<unsigned long long> task_id = std::nullopt,
                                        std::optional<unsigned long long> runtime_id = std::nullopt) const;
  // The counters of the run `runtime_id`; nothing when no scan of it is
  // recorded.
  std::optional<Vigil::Statistics::ScanCounters> ScanOfRun(unsigned long long runtime_id) const;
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
  enum Kind { kScan = 1, kThreat = 2, kUpdate = 3, kQuarantine = 4, kBegun = 5 };

  // Stores the rows (and removes the row `ended`, when given) in one
  // transaction; the rowid of the last row stored. A failure is traced and,
  // when the rows `count`, marks the statistics incomplete.
  long long Add(std::vector<Row> rows, std::optional<long long> ended = std::nullopt,
                bool count = true) EXCLUDES(mutex_);

  const std::string path_;
  const std::shared_ptr<const ProductTrace> trace_;
  mutable CommonFiles::Mutex mutex_;
  // One connection, used under mutex_ only.
  mutable fabric::opl::datasource<Schema> db_ GUARDED_BY(mutex_);
  // The sums by the hour: one statement, compiled once.
  std::unique_ptr<fabric::dblite::command<char>> add_hour_ GUARDED_BY(mutex_);
  IncompleteMark incomplete_ GUARDED_BY(mutex_);
};

}  // namespace Standins
