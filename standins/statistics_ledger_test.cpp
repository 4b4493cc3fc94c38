// The statistics ledger's answers, asked of its table: the same records give
// the same sums in memory and in a file read again by a new ledger, and a
// record that cannot be stored leaves the statistics marked incomplete.
#include "standins/statistics_ledger.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common_files/testing/full_disk.h"
#include "common_files/testing/temp_folder.h"
#include "fabric/dblite/dblite.h"

namespace Standins {
namespace {

using Reason = Loom::Settings::TaskStateReason;
using Change = StatisticsLedger::QuarantineChange;
using Period = StatisticsLedger::Period;

Vigil::Statistics::ScanCounters Counters(unsigned long long scanned, unsigned long long threats) {
  Vigil::Statistics::ScanCounters counters;
  counters.ScannedObjects = scanned;
  counters.ThreatsFound = counters.InfectedObjects = threats;
  counters.CorruptedObjects = 1;
  return counters;
}

constexpr long long kHour = 3600;

// Two scan tasks' runs (7: runs 11 and 12; 8: run 13), a scan on request
// (task 0, run 0), four update runs of task 9 and quarantine changes, over
// five hours: the answers sum whole hours and the records of the hours at a
// period's ends.
void Record(StatisticsLedger& ledger) {
  ledger.RecordScan(kHour - 1, 7, 11, Counters(10, 2), {L"b", L"a"});
  ledger.RecordScan(kHour, 7, 12, Counters(5, 1), {L"b"}, 1);
  ledger.RecordScan(2 * kHour + 5, 8, 13, Counters(1, 1), {L"c"});
  ledger.RecordScan(4 * kHour, 0, 0, Counters(3, 0), {});
  ledger.RecordUpdate(kHour + 1, 9, 14, Reason::Completion);
  ledger.RecordUpdate(kHour + 2, 9, 15, Reason::User);
  ledger.RecordUpdate(3 * kHour, 9, 16, Reason::Completion);
  ledger.RecordUpdate(3 * kHour + 1, 9, 17, Reason::InternalError);
  ledger.RecordQuarantine(100, Change::ManuallySaved);
  ledger.RecordQuarantine(2 * kHour, Change::Restored);
  ledger.RecordQuarantine(3 * kHour, Change::Removed);
}

void ExpectAnswers(const StatisticsLedger& ledger) {
  const Period all;
  EXPECT_EQ(ledger.Scans(all).ScannedObjects, 19u);
  EXPECT_EQ(ledger.Scans(all).ThreatsFound, 4u);
  EXPECT_EQ(ledger.Scans(all).CorruptedObjects, 4u);
  EXPECT_EQ(ledger.Scans(Period{kHour, 2 * kHour - 1}).ScannedObjects, 5u) << "one whole hour";
  EXPECT_EQ(ledger.Scans(Period{kHour - 1, 2 * kHour + 5}).ScannedObjects, 16u)
      << "both ends included, within their hours";
  EXPECT_EQ(ledger.Scans(Period{kHour - 1, 2 * kHour + 4}).ScannedObjects, 15u);
  EXPECT_EQ(ledger.Scans(Period{kHour + 1, 4 * kHour}).ScannedObjects, 4u);
  EXPECT_EQ(ledger.Scans(Period{0, kHour - 2}).ScannedObjects, 0u);
  EXPECT_EQ(ledger.Scans(Period{5 * kHour, 9 * kHour}).ScannedObjects, 0u);
  EXPECT_EQ(ledger.Scans(Period{2 * kHour, kHour}).ScannedObjects, 0u) << "an end before its begin";
  EXPECT_EQ(ledger.Scans(all, 7).ScannedObjects, 15u);
  EXPECT_EQ(ledger.Scans(Period{kHour, 9 * kHour}, 7).ScannedObjects, 5u);
  EXPECT_EQ(ledger.Scans(all, std::nullopt, 12).ScannedObjects, 5u);
  ASSERT_TRUE(ledger.ScanOfRun(13));
  EXPECT_EQ(ledger.ScanOfRun(13)->ThreatsFound, 1u);
  EXPECT_FALSE(ledger.ScanOfRun(14)) << "an update run";
  EXPECT_EQ(ledger.LastRuntimeId(), 17u);

  using Top = std::vector<std::pair<std::wstring, unsigned long long>>;
  EXPECT_EQ(ledger.TopThreats(all, 5), (Top{{L"b", 2}, {L"a", 1}, {L"c", 1}}));
  EXPECT_EQ(ledger.TopThreats(all, 2), (Top{{L"b", 2}, {L"a", 1}}));
  EXPECT_EQ(ledger.TopThreats(Period{kHour, 3 * kHour}, 5), (Top{{L"b", 1}, {L"c", 1}}));
  EXPECT_EQ(ledger.TopThreats(all, 0), Top{});
  EXPECT_EQ(ledger.TopThreats(all, -1), Top{});

  const StatisticsLedger::UpdateTally updates = ledger.Updates(all, 9);
  EXPECT_EQ(updates.attempts, 4u);
  EXPECT_EQ(updates.successes, 2u);
  EXPECT_EQ(updates.manual_stops, 1u);
  EXPECT_EQ(updates.failures, 1u);
  EXPECT_EQ(updates.last_success, 3 * kHour);
  EXPECT_EQ(ledger.Updates(Period{0, 3 * kHour - 1}).last_success, kHour + 1);
  EXPECT_EQ(ledger.Updates(all, 7).attempts, 0u);

  const StatisticsLedger::QuarantineTally quarantine = ledger.Quarantine(all);
  EXPECT_EQ(quarantine.auto_saved, 1u) << "the object the scan of hour 1 moved";
  EXPECT_EQ(quarantine.manually_saved, 1u);
  EXPECT_EQ(quarantine.restored, 1u);
  EXPECT_EQ(quarantine.removed, 1u);
  EXPECT_EQ(ledger.Quarantine(Period{2 * kHour + 1, 4 * kHour}).removed, 1u);
  EXPECT_EQ(ledger.Quarantine(Period{2 * kHour + 1, 4 * kHour}).restored, 0u);
}

TEST(StatisticsLedgerTest, AnswersFromItsRecordsInMemoryAndInAFile) {
  {
    SCOPED_TRACE("in memory");
    StatisticsLedger ledger;
    Record(ledger);
    ExpectAnswers(ledger);
  }
  CommonFiles::testing::TempFolder folder;
  const std::string file = folder / "statistics.db";
  {
    StatisticsLedger ledger(file);
    Record(ledger);
  }
  SCOPED_TRACE("read again");
  StatisticsLedger again(file);
  ExpectAnswers(again);
  EXPECT_FALSE(again.Incomplete());
  again.Drop();
  EXPECT_EQ(again.Scans(Period()).ScannedObjects, 0u);
  EXPECT_EQ(again.TopThreats(Period(), 5).size(), 0u);
  EXPECT_EQ(again.LastRuntimeId(), 0u);
}

// A file of the version that kept no sums by the hour: they are made from
// its records at its first open, and the answers are those of a ledger that
// kept them from the start.
TEST(StatisticsLedgerTest, AnEarlierFileGetsItsHoursFromItsRecords) {
  CommonFiles::testing::TempFolder folder;
  const std::string file = folder / "statistics.db";
  {
    StatisticsLedger ledger(file);
    Record(ledger);
  }
  {
    fabric::dblite::connection<char> db(file, fabric::dblite::off);
    db.execute("drop table hours;");
  }
  StatisticsLedger again(file);
  ExpectAnswers(again);
}

// A scan that begins is counted once it is recorded; one that never is
// stays as begun for the next start to tell.
TEST(StatisticsLedgerTest, AScanBegunAndNeverRecordedIsFoundAgain) {
  CommonFiles::testing::TempFolder folder;
  const std::string file = folder / "statistics.db";
  {
    StatisticsLedger ledger(file);
    const long long counted = ledger.Begin(50);
    ledger.Begin(60);
    ledger.RecordScan(70, 0, 0, Counters(2, 0), {}, 0, counted);
  }
  StatisticsLedger again(file);
  EXPECT_EQ(again.Scans(Period()).ScannedObjects, 2u);
  EXPECT_EQ(again.TakeCutScans(), (std::vector<long long>{60}));
  EXPECT_TRUE(again.TakeCutScans().empty());
}

// What cannot be stored is not counted, and the statistics say from then
// on that they miss counts, also to a new ledger on the file, until they
// are dropped.
TEST(StatisticsLedgerTest, ARecordThatCannotBeStoredMarksTheStatisticsIncomplete) {
  CommonFiles::testing::TempFolder folder;
  const std::string file = folder / "statistics.db";
  {
    StatisticsLedger ledger(file);
    ledger.RecordScan(100, 7, 11, Counters(10, 2), {L"a"});
    {
      CommonFiles::testing::FullDisk full;
      EXPECT_ANY_THROW(ledger.RecordScan(200, 7, 12, Counters(5, 1), {L"b"}));
    }
    EXPECT_TRUE(ledger.Incomplete());
    EXPECT_EQ(ledger.Scans(Period()).ScannedObjects, 10u) << "the scan counts whole or not at all";
    EXPECT_EQ(ledger.TopThreats(Period(), 5).size(), 1u);
  }
  EXPECT_TRUE(std::filesystem::exists(file + ".incomplete"));
  StatisticsLedger again(file);
  EXPECT_TRUE(again.Incomplete());
  again.Drop();
  EXPECT_FALSE(again.Incomplete());
  EXPECT_FALSE(std::filesystem::exists(file + ".incomplete"));
}

}  // namespace
}  // namespace Standins
