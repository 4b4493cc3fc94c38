/*
 * Keeps counts of scans, threats, updates and quarantine changes in an SQLite database and answers
 * totals for a period. Add writes each event to the records table and, in the same transaction,
 * adds it to a row of hourly sums in the hours table. A period query takes its whole hours from
 * the sums and the partial hours at its ends from the records, with SplitOf, Within and Bind
 * working together. A scan's beginning is a row of its own that is deleted when the scan is
 * recorded; TakeCutScans returns those that remain. One mutex guards the connection and the
 * prepared command.
 */
#include "standins/statistics_ledger.h"

#include <algorithm>
#include <exception>

#include "fabric/dblite/dblite.h"
#include "fabric/opl/schema.h"
#include "fabric/opl/trans.h"
#include "standins/store_failure.h"

namespace Standins {

namespace {

using TaskStateReason = Loom::Settings::TaskStateReason;
namespace dblite = fabric::dblite;

// The SQL that first fills the hours table spells this out as 3600; the two must agree, or old and
// new sums would fall under different hours.
constexpr long long kHour = 3600;
// Dates past this are not dates (and an hour's end past it cannot overflow).
constexpr long long kLastDate = 1LL << 60;

// The counters' columns, each as `form` with "C" standing for the name:
// "C" gives the names, "sum(C)" their sums.
std::string Counters(const std::string& form) {
  // Every capital C in the form is replaced, so a form must hold no other. The search resumes
  // after the inserted name, so a C inside it is left alone: for a counter called Cured, "C = C +
  // excluded.C" becomes "Cured = Cured + excluded.Cured". The order is that of the macro's list,
  // which CountersOf relies on.
  std::string list;
  const auto add = [&](const char* name) {
    std::string item = form;
    for (auto at = item.find('C'); at != std::string::npos; at = item.find('C', at + 1)) {
      item.replace(at, 1, name);
      at += std::string(name).size() - 1;
    }
    list += (list.empty() ? "" : ", ") + item;
  };
#define STANDINS_COUNTER_NAME_(name) add(#name);
  STANDINS_SCAN_COUNTERS(STANDINS_COUNTER_NAME_)
#undef STANDINS_COUNTER_NAME_
  return list;
}

// A period as the tables answer it: the whole hours [first_hour,
// end_hour) from the hours table, the records of [head_begin, head_end]
// and [tail_begin, tail_end] (the parts of the hours at its ends) from the
// records table. A period within one or two hours is records only.
struct Split {
  // The defaults are empty ranges: no hour lies in [0, 0) and no date in [0, -1], so a part that
  // is not set matches no rows.
  long long first_hour = 0, end_hour = 0;
  long long head_begin = 0, head_end = -1, tail_begin = 0, tail_end = -1;
};

// Both ends of the period are inclusive. For 5000 to 15000, first is 8599 / 3600 = 2 and after is
// 15001 / 3600 = 4: hours 2 and 3 come from the sums, 5000 to 7199 is the head and 14400 to 15000
// the tail. For 5000 to 6000, first is 2 and after is 1, so the head alone covers it. For 3600 to
// 7199, hour 1 is whole and both ends are empty.
Split SplitOf(const StatisticsLedger::Period& period) {
  const long long begin = std::clamp(period.begin, 0LL, kLastDate);
  // The lower bound is -1, not 0, so a period that ends before 0 stays empty instead of matching
  // date 0.
  const long long end = std::clamp(period.end, -1LL, kLastDate);
  Split split;
  const long long first = (begin + kHour - 1) / kHour;  // the first hour that starts inside
  const long long after = (end + 1) / kHour;            // the hour that ends after it
  if (first < after) {
    split.first_hour = first;
    split.end_hour = after;
    split.head_begin = begin;
    split.head_end = first * kHour - 1;
    split.tail_begin = after * kHour;
    split.tail_end = end;
  } else {
    split.head_begin = begin;
    split.head_end = end;
  }
  return split;
}

// The rows of `kind` in the period: `hours` selected from the hours table's
// rows and `records` from the records table's, one row each, `filter`
// added to both ("and ...").
std::string Within(int kind, const std::string& hours, const std::string& records,
                   const std::string& filter = std::string()) {
  const std::string of_kind = " where Kind = " + std::to_string(kind);
  // The three selects cover ranges that do not overlap, so no event is counted twice. It has to be
  // "union all": a plain union would merge equal rows and lose counts. `hours` and `records` must
  // give the same columns in the same order, and the names come from the first.
  return "select " + hours + " from hours" + of_kind +
         " and Hour >= :first_hour and Hour < :end_hour" + filter + " union all select " +
         records + " from records" + of_kind + " and Date >= :head_begin and Date <= :head_end" +
         filter + " union all select " + records + " from records" + of_kind +
         " and Date >= :tail_begin and Date <= :tail_end" + filter;
}

// Sets the six parameters that Within writes into its text; a filter's own parameter is left to
// the caller.
void Bind(dblite::command<char>& query, const Split& split) {
  query["first_hour"] = split.first_hour;
  query["end_hour"] = split.end_hour;
  query["head_begin"] = split.head_begin;
  query["head_end"] = split.head_end;
  query["tail_begin"] = split.tail_begin;
  query["tail_end"] = split.tail_end;
}

// A null reads as 0, as when max() runs over an empty table.
long long Integer(const dblite::recordset<char>& row, unsigned column) {
  return row[column].is_null() ? 0 : dblite::value_cast<long long>(row[column]);
}

// The counters in the row's columns from `column` on.
Vigil::Statistics::ScanCounters CountersOf(const dblite::recordset<char>& row,
                                           unsigned column = 0) {
  // Reads one column per counter in the macro's order, so the select must have listed them with
  // Counters.
  Vigil::Statistics::ScanCounters counters;
#define STANDINS_COUNTER_OUT_(name) \
  counters.name = static_cast<unsigned long long>(Integer(row, column++));
  STANDINS_SCAN_COUNTERS(STANDINS_COUNTER_OUT_)
#undef STANDINS_COUNTER_OUT_
  return counters;
}

}  // namespace

std::string NotCountedText(const std::string& reason) {
  return "The scan was not counted in the statistics: " + reason;
}

// Describes only the records table; the hours table is made by plain SQL in the constructor. The
// counter columns come from the same macro list as the SQL texts, so the names agree.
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

// An empty path gives a database in memory, which is gone once closed. A null trace is replaced by
// a default one, so the other methods use trace_ without a check.
StatisticsLedger::StatisticsLedger(const std::string& path,
                                   std::shared_ptr<const ProductTrace> trace)
    : path_(path.empty() ? ":memory:" : path),
      trace_(trace ? std::move(trace) : std::make_shared<const ProductTrace>()),
      incomplete_(path) {
  CommonFiles::MutexLock lock(mutex_);
  db_.open(path_, fabric::opl::create_if_missing);
  dblite::connection<char>& db = db_.connection();
  // Serves the head and tail ranges of Within, which select by kind and then by date; the next
  // index serves the lookups by run.
  db.execute(
      "create index if not exists records_kind_date on records (Kind, Date);");
  db.execute("create index if not exists records_runtime on records (RuntimeId);");
  const bool summed =
      dblite::value_cast<int>(
          db.execute("select count(*) from sqlite_master where type = 'table' and name = 'hours';")
              [0u]) != 0;
  // A new file comes here too, and its empty records table adds no sums. Table, index and sums are
  // committed together, so finding the table at a later start means that the sums were completed.
  if (!summed) {
    // A file of an earlier version: its records summed by the hour once.
    dblite::transaction<dblite::connection<char>> made(db, true);
    // One statement a call: a later one is compiled with the first, before
    // the table it names exists.
    db.execute("create table hours (Kind int, Hour int, TaskId int, Name text, Value int, "
               "Records int, LastDate int, " +
               Counters("C int") + ");");
    // The "on conflict" clause of add_hour_ needs a unique index on exactly these columns; without
    // it SQLite refuses the statement.
    db.execute("create unique index hours_key on hours (Kind, Hour, TaskId, Name, Value);");
    // Kinds 1 to 4 are the counted ones; the beginnings of scans, kind 5, are left out here as
    // they are in Add.
    db.execute("insert into hours select Kind, Date / 3600, TaskId, Name, Value, count(*), "
               "max(Date), " +
               Counters("sum(C)") +
               " from records where Kind between 1 and 4 "
               "group by Kind, Date / 3600, TaskId, Name, Value;");
    made.commit();
  }
  // Prepared only now, because the hours table must exist when the statement is compiled. The
  // values go by position and so follow the column order of the table. The first event of a key
  // inserts a row with Records 1; each later one adds to it, so the same threat name found twice
  // by one task in one hour is one row with Records 2.
  add_hour_ = std::make_unique<dblite::command<char>>(
      db, "insert into hours values (:Kind, :Hour, :TaskId, :Name, :Value, 1, :Date, " +
              Counters(":C") +
              ") on conflict (Kind, Hour, TaskId, Name, Value) do update set "
              "Records = Records + 1, LastDate = max(LastDate, excluded.LastDate), " +
              Counters("C = C + excluded.C") + ";");
}

StatisticsLedger::~StatisticsLedger() {
  try {
    CommonFiles::MutexLock lock(mutex_);
    // The prepared statement belongs to the connection, so it is released before the connection is
    // closed.
    add_hour_.reset();
    db_.close();
  } catch (...) {
  }
}

// Writes the rows, their hourly sums and the removal of the `ended` row in one transaction, so the
// two tables cannot disagree after a failure. Returns what the insert gave for the last row, or 0
// when there are no rows. With `count` false a failure is only a warning and does not mark the
// statistics incomplete, since no total lacks anything; in both cases the exception goes on to the
// caller.
long long StatisticsLedger::Add(std::vector<Row> rows, std::optional<long long> ended,
                                bool count) {
  CommonFiles::MutexLock lock(mutex_);
  try {
    fabric::opl::trans transaction(db_, true);
    long long last = 0;
    for (Row& row : rows) {
      last = db_.insert(&row);
      // A beginning stays in records alone; it must not add to any total.
      if (row.Kind == kBegun) continue;
      dblite::command<char>& hour = *add_hour_;
      hour["Kind"] = row.Kind;
      // Rounds down as the first filling does: a date of 7300 belongs to hour 2.
      hour["Hour"] = row.Date / kHour;
      hour["TaskId"] = row.TaskId;
      hour["Name"] = row.Name;
      hour["Value"] = row.Value;
      hour["Date"] = row.Date;
#define STANDINS_COUNTER_BIND_(name) hour[#name] = row.name;
      STANDINS_SCAN_COUNTERS(STANDINS_COUNTER_BIND_)
#undef STANDINS_COUNTER_BIND_
      dblite::command<char>::execute(hour);
    }
    // Deleted together with the insertion of the scan's result, so a scan is not left both
    // recorded and seemingly cut short.
    if (ended) {
      dblite::command<char> end(db_.connection(), "delete from records where rowid = :row;");
      end["row"] = *ended;
      dblite::command<char>::execute(end);
    }
    transaction.commit();
    return last;
  } catch (const std::exception& e) {
    if (count) {
      incomplete_.Set();
      trace_->Error("not counted in the statistics: " + TraceText(e));
    } else {
      trace_->Warning("a scan's beginning not kept in the statistics: " + TraceText(e));
    }
    throw;
  }
}

// Turns one scan into a row with the counters, a row per threat name and a row per quarantined
// file: two threats and one quarantined file make four rows. A name given twice makes two rows and
// counts twice in TopThreats.
void StatisticsLedger::RecordScan(long long date, unsigned long long task_id,
                                  unsigned long long runtime_id,
                                  const Vigil::Statistics::ScanCounters& counters,
                                  const std::vector<std::wstring>& threats,
                                  unsigned long long quarantined, std::optional<long long> begun) {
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
  for (unsigned long long i = 0; i < quarantined; ++i) {
    // Carries no task or run, like the rows of RecordQuarantine, so quarantine totals can be asked
    // by period only.
    Row saved;
    saved.Kind = kQuarantine;
    saved.Date = date;
    saved.Value = static_cast<int>(QuarantineChange::AutoSaved);
    rows.push_back(saved);
  }
  Add(std::move(rows), begun);
}

void StatisticsLedger::RecordUpdate(long long date, unsigned long long task_id,
                                    unsigned long long runtime_id, TaskStateReason::Type reason) {
  Row row;
  row.Kind = kUpdate;
  row.Date = date;
  row.TaskId = static_cast<long long>(task_id);
  row.RuntimeId = static_cast<long long>(runtime_id);
  // Updates later sorts the runs into successes, manual stops and failures by this value.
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

// The result identifies the new row; passed to RecordScan as `begun`, it has the row removed when
// the scan is recorded.
long long StatisticsLedger::Begin(long long date) {
  Row row;
  row.Kind = kBegun;
  row.Date = date;
  return Add({row}, std::nullopt, false);
}

// Returns the dates of the remaining beginnings, oldest first, and deletes them, so a second call
// finds none. A scan still running has the same kind of row and would be taken as well, so this
// belongs before new scans begin. The literal 5 must agree with kBegun.
std::vector<long long> StatisticsLedger::TakeCutScans() {
  std::vector<long long> dates;
  CommonFiles::MutexLock lock(mutex_);
  {
    // The block ends the reading before the delete runs on the same connection.
    dblite::recordset<char> rows =
        db_.connection().execute("select Date from records where Kind = 5 order by Date;");
    for (; !rows.eof(); rows.move_next()) dates.push_back(Integer(rows, 0));
  }
  if (!dates.empty()) db_.connection().execute("delete from records where Kind = 5;");
  return dates;
}

// Both tables are emptied in one transaction, since sums left behind would still be counted. The
// incomplete mark is cleared only once the commit has succeeded.
void StatisticsLedger::Drop() {
  CommonFiles::MutexLock lock(mutex_);
  fabric::opl::trans transaction(db_, true);
  db_.connection().execute("delete from records;");
  db_.connection().execute("delete from hours;");
  transaction.commit();
  incomplete_.Clear();
}

bool StatisticsLedger::Incomplete() const {
  CommonFiles::MutexLock lock(mutex_);
  return incomplete_.IsSet();
}

// Gives 0 for an empty table, and so also after Drop, because the hours table keeps no run
// identifiers.
unsigned long long StatisticsLedger::LastRuntimeId() const {
  CommonFiles::MutexLock lock(mutex_);
  dblite::recordset<char> row = db_.connection().execute("select max(RuntimeId) from records;");
  return static_cast<unsigned long long>(std::max(0LL, Integer(row, 0)));
}

// A query for one run reads the records only, as the hourly sums do not tell runs apart; all
// others combine both tables. A period without scans gives zero counters.
Vigil::Statistics::ScanCounters StatisticsLedger::Scans(
    const Period& period, std::optional<unsigned long long> task_id,
    std::optional<unsigned long long> runtime_id) const {
  CommonFiles::MutexLock lock(mutex_);
  if (runtime_id) {
    // One run's: a few records, by their index.
    std::string sql = "select " + Counters("coalesce(sum(C), 0)") +
                      " from records where RuntimeId = :run and Kind = 1 and Date >= :begin and "
                      "Date <= :end";
    if (task_id) sql += " and TaskId = :task";
    dblite::command<char> query(db_.connection(), sql + ";");
    query["run"] = static_cast<long long>(*runtime_id);
    query["begin"] = period.begin;
    query["end"] = period.end;
    if (task_id) query["task"] = static_cast<long long>(*task_id);
    return CountersOf(query.execute());
  }
  // Within repeats the filter in its three selects, but they share one :task parameter, which is
  // bound once.
  const std::string filter = task_id ? " and TaskId = :task" : "";
  dblite::command<char> query(
      db_.connection(), "select " + Counters("coalesce(sum(C), 0)") + " from (" +
                            Within(kScan, Counters("C"), Counters("C"), filter) + ");");
  Bind(query, SplitOf(period));
  if (task_id) query["task"] = static_cast<long long>(*task_id);
  return CountersOf(query.execute());
}

// The row count tells a run with no recorded scan, which gives nothing, from a scan whose counters
// are all 0. Threat rows carry the run's identifier too, hence the condition on the kind. The
// counters start at column 1, after the count.
std::optional<Vigil::Statistics::ScanCounters> StatisticsLedger::ScanOfRun(
    unsigned long long runtime_id) const {
  CommonFiles::MutexLock lock(mutex_);
  dblite::command<char> query(db_.connection(), "select count(*), " +
                                                    Counters("coalesce(sum(C), 0)") +
                                                    " from records where RuntimeId = :run and "
                                                    "Kind = 1;");
  query["run"] = static_cast<long long>(runtime_id);
  dblite::recordset<char> row = query.execute();
  if (Integer(row, 0) == 0) return std::nullopt;
  return CountersOf(row, 1);
}

std::vector<std::pair<std::wstring, unsigned long long>> StatisticsLedger::TopThreats(
    const Period& period, long long count) const {
  std::vector<std::pair<std::wstring, unsigned long long>> top;
  // SQLite reads a negative limit as no limit, so this keeps a negative count from returning every
  // name.
  if (count <= 0) return top;
  CommonFiles::MutexLock lock(mutex_);
  // Names compare as their characters do (the text is UTF-8, in binary
  // order), as the wide names would.
  dblite::command<char> query(db_.connection(),
                              "select Name, sum(Found) as Total from (" +
                                  Within(kThreat, "Name, Records as Found", "Name, 1") +
                                  ") group by Name order by Total desc, Name limit :count;");
  Bind(query, SplitOf(period));
  query["count"] = count;
  for (dblite::recordset<char> rows = query.execute(); !rows.eof(); rows.move_next())
    top.emplace_back(dblite::value_cast<std::wstring>(rows[0u]),
                     static_cast<unsigned long long>(Integer(rows, 1)));
  return top;
}

StatisticsLedger::UpdateTally StatisticsLedger::Updates(
    const Period& period, std::optional<unsigned long long> task_id) const {
  UpdateTally tally;
  CommonFiles::MutexLock lock(mutex_);
  // LastDate keeps the exact date within an hour, so the last success is not rounded to the hour.
  dblite::command<char> query(
      db_.connection(),
      "select Value, sum(Runs), max(Last) from (" +
          Within(kUpdate, "Value, Records as Runs, LastDate as Last", "Value, 1, Date",
                 task_id ? " and TaskId = :task" : "") +
          ") group by Value;");
  Bind(query, SplitOf(period));
  if (task_id) query["task"] = static_cast<long long>(*task_id);
  for (dblite::recordset<char> rows = query.execute(); !rows.eof(); rows.move_next()) {
    const auto runs = static_cast<unsigned long long>(Integer(rows, 1));
    tally.attempts += runs;
    // There is one row per reason, so last_success is set at most once. Any reason other than
    // completion or a user's stop counts as a failure, and every run counts as an attempt: 5
    // completed, 1 stopped by the user and 2 others give 8 attempts.
    switch (Integer(rows, 0)) {
      case TaskStateReason::Completion:
        tally.successes += runs;
        tally.last_success = Integer(rows, 2);
        break;
      case TaskStateReason::User:
        tally.manual_stops += runs;
        break;
      default:
        tally.failures += runs;
        break;
    }
  }
  return tally;
}

StatisticsLedger::QuarantineTally StatisticsLedger::Quarantine(const Period& period) const {
  QuarantineTally tally;
  CommonFiles::MutexLock lock(mutex_);
  dblite::command<char> query(db_.connection(),
                              "select Value, sum(Changes) from (" +
                                  Within(kQuarantine, "Value, Records as Changes", "Value, 1") +
                                  ") group by Value;");
  Bind(query, SplitOf(period));
  for (dblite::recordset<char> rows = query.execute(); !rows.eof(); rows.move_next()) {
    const auto changes = static_cast<unsigned long long>(Integer(rows, 1));
    // A value that matches none of the four changes is added to no total.
    switch (static_cast<QuarantineChange>(Integer(rows, 0))) {
      case QuarantineChange::AutoSaved: tally.auto_saved += changes; break;
      case QuarantineChange::ManuallySaved: tally.manually_saved += changes; break;
      case QuarantineChange::Restored: tally.restored += changes; break;
      case QuarantineChange::Removed: tally.removed += changes; break;
    }
  }
  return tally;
}

}  // namespace Standins
