#include <unistd.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "admin_tools/admin_facade/admin_facade.h"
#include "admin_tools/admin_facade/testing/standin_product.h"
#include "common_files/conv.h"
#include "event_storage/src/stored_events.h"
#include "spoor/testing/recording_sink.h"
#include "spoor/trace_manager.h"

namespace Vigil {
namespace {

namespace BLS = BLIface::Settings;
namespace C = BLIface::Commands;
namespace St = Vigil::Statistics;
using TaskClass = BLIface::Task::TaskClass;
using ::testing::Contains;
using ::testing::HasSubstr;

class AdminFacadeServicesTest : public ::testing::Test {
 protected:
  AdminFacadeServicesTest() {
    // The body runs after the members are built, so the log starts with an already constructed
    // product and facade. Debug is needed because the texts compared here are written at that
    // level.
    spoor::testing::RecordTraceInto(log_, spoor::TraceLevel::Debug);
  }
  // The admin records' texts after their position.
  std::vector<std::string> Records() const {
    std::vector<std::string> out;
    for (const auto& r : log_->Records()) {
      std::string text = r.record.Message();
      // Other parts of the product trace into the same log; just the facade's category counts.
      if (r.record.Subsystem() != "admin") continue;
      // Cuts the bracketed position off: in "[a] Found: 0" the "] " is at 2, so the text is taken
      // from 4 and "Found: 0" remains.
      if (text.rfind("[", 0) == 0) text = text.substr(text.find("] ") + 2);
      out.push_back(text);
    }
    return out;
  }

  // Members are destroyed in reverse order, so the facade goes first, while the product it talks
  // to still exists.
  std::shared_ptr<spoor::testing::RecordLog> log_ = std::make_shared<spoor::testing::RecordLog>();
  admin_facade_testing::StandinProduct product_;
  AdminFacade facade_;
};

TEST_F(AdminFacadeServicesTest, IntervalsWithoutAnEndEndNow) {
  struct Case {
    long long begin, end;
    bool ends_now;
  };
  // {0, 0} shows that a begin of 0 is kept, and {-1, -1} that a negative end is not taken for an
  // open one.
  const Case cases[] = {{100, 0, true}, {100, 200, false}, {0, 0, true}, {-1, -1, false}};
  for (const Case& c : cases) {
    St::AVUpdateStatistics stats;
    // The clock is read on both sides of the call, since the second may change in between; the end
    // sent has to lie within the two readings.
    const long long before = std::time(nullptr);
    facade_.getUpdateStat(stats, St::DateInterval(c.begin, c.end));
    const long long after = std::time(nullptr);
    const auto sent = product_.statistics->Requests().back();
    EXPECT_EQ(sent.begin, c.begin);
    if (c.ends_now) {
      EXPECT_GE(sent.end, before);
      EXPECT_LE(sent.end, after);
      // The record must name the very end that was sent, which holds only if the facade resolves
      // the interval once.
      EXPECT_THAT(Records(), Contains("getUpdateStat({" + std::to_string(c.begin) + "," +
                                      std::to_string(sent.end) + "})"));
    } else {
      EXPECT_EQ(sent.end, c.end);
    }
  }
}

TEST_F(AdminFacadeServicesTest, EveryStatisticsCommandReachesTheTask) {
  St::AVProductInfo info;
  facade_.getProductInfo(info);
  EXPECT_EQ(info.AVProductName, L"Halvgard");
  St::AVProductStatistics product;
  facade_.getProductStat(product, St::DateInterval(1, 2));
  St::AVODSTasksStatistics ods;
  facade_.getODSStat(ods, St::DateInterval(1, 2));
  St::AVOASTasksStatistics oas;
  facade_.getOASStat(oas, St::DateInterval(1, 2));
  St::AVQuarantineStatistics qua;
  facade_.getQuaStat(qua, St::DateInterval(1, 2));
  St::AVUpdateStatistics update;
  facade_.getUpdateStat(7, update, St::DateInterval(1, 2));
  // Starts with two entries, so that an empty list afterwards proves replacement and not just an
  // empty reply.
  std::vector<std::shared_ptr<St::AVVirusesStatistics>> top{nullptr, nullptr};
  facade_.getTopViruses(5, St::DateInterval(1, 2), top);
  EXPECT_TRUE(top.empty());  // replaced by the reply
  std::vector<Loom::protocol::id_t> commands;
  for (const auto& r : product_.statistics->Requests()) commands.push_back(r.command);
  // The commands in the order of the calls above: product information is 1, product statistics 2,
  // then 5, 4 and 3 for the ODS, OAS and quarantine statistics, 16 for the updates of one task and
  // 14 for the top viruses.
  EXPECT_EQ(commands, (std::vector<Loom::protocol::id_t>{1, 2, 5, 4, 3, 16, 14}));
  // Position 5 is the sixth request, the updates of task 7; position 6 is the top viruses with the
  // count 5.
  EXPECT_EQ(product_.statistics->Requests()[5].task, 7u);
  EXPECT_EQ(product_.statistics->Requests()[6].segments, 5);
  EXPECT_THAT(Records(), Contains("getTopViruses(5,{1,2})"));
  EXPECT_THAT(Records(), Contains("Found: 0"));
}

// The counters of one run, by its runtime identifier: command 17 of
// interface 1415.
TEST_F(AdminFacadeServicesTest, RunCountersByRuntimeIdentifier) {
  // The replies are copied out, changed and set back as a whole, so the ones not touched here keep
  // their values.
  auto replies = product_.statistics->Get();
  replies.ods_task.ScannedObjects = 41;
  replies.ods_task.ThreatsFound = 1;
  product_.statistics->Set(replies);
  St::AVODSTasksStatisticsByTaskId stats;
  // An integer selects the overload by runtime identifier; the task pointer further down selects
  // the one by persistent identifier, which is another command.
  facade_.getODSTaskStat(stats, std::int64_t{1005});
  EXPECT_EQ(stats.ScannedObjects, 41u);
  EXPECT_EQ(stats.ThreatsFound, 1u);
  EXPECT_EQ(product_.Count(1415, St::StatisticsCommand::GetODSTasksStatisticsByRuntimeTaskId), 1u);
  EXPECT_EQ(product_.statistics->Requests().back().task, 1005u);
  EXPECT_THAT(Records(), Contains("getODSTaskStat(1005)"));

  const auto task = facade_.getTask(static_cast<std::int64_t>(product_.TaskOf(TaskClass::ODS)));
  facade_.getODSTaskStat(stats, task);
  EXPECT_EQ(product_.Count(1415, St::StatisticsCommand::GetODSTasksStatisticsByTaskId), 1u);
  EXPECT_THAT(Records(), Contains("getODSTaskStat(" +
                                  std::to_string(product_.TaskOf(TaskClass::ODS)) + ")"));
}

TEST_F(AdminFacadeServicesTest, QuarantineRequests) {
  const std::wstring com = L"(Filename like s'%.com')";
  const std::wstring txt = L"(Filename like s'%.txt')";
  Vigil::Quarantine::QuarantineObject record;
  record.Filename = L"/home/u/eicar.com";
  const long long id = product_.quarantine->Put(record);

  EXPECT_EQ(facade_.quaInfo(L"").ObjectCount, 1u);
  EXPECT_EQ(facade_.quaInfo(txt).ObjectCount, 0u);
  // The two null entries must be gone after the search: one record matches, so a size of 1 shows
  // that the vector was replaced.
  std::vector<std::shared_ptr<Vigil::Quarantine::QuarantineObject>> found{nullptr, nullptr};
  facade_.quaSearch(Vigil::Quarantine::SQLFilter(com, 10, 0), found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->Filename, L"/home/u/eicar.com");
  Vigil::Quarantine::QuarantineObject one;
  facade_.quaGetOne(static_cast<std::uint64_t>(id), one);
  EXPECT_EQ(one.Filename, L"/home/u/eicar.com");
  // Four requests were made but three filters are expected: two from quaInfo and one from
  // quaSearch. quaGetOne goes by identifier and adds none.
  const auto filters = product_.quarantine->Filters();
  ASSERT_EQ(filters.size(), 3u);
  EXPECT_EQ(filters[0].Condition, L"");
  EXPECT_EQ(filters[1].Condition, txt);
  EXPECT_EQ(filters[2].Condition, com);
  EXPECT_EQ(filters[2].Limit, 10u);

  // A condition the store cannot parse: refused with type 5, in the
  // facade's words.
  try {
    facade_.quaInfo(L"x");
    FAIL() << "no exception";
  } catch (const AdminFacade::QuaException& e) {
    // Compares just the beginning, as the description after "Ext.: " is the store's own wording.
    EXPECT_EQ(std::string(e.what()).rfind(" Code: 5 Ext.: ", 0), 0u) << e.what();
  }

  // The record has no contents: the stand-in refuses to restore it.
  try {
    facade_.quaRestore(id);
    FAIL() << "no exception";
  } catch (const AdminFacade::QuaException& e) {
    EXPECT_THAT(e.what(), HasSubstr(" Code: 3 Ext.: 0 Desc: "));
  }
  EXPECT_THAT(Records(), Contains("Restore qua object " + std::to_string(id)));

  facade_.quaRemove(id);
  EXPECT_THAT(Records(), Contains("Remove qua object " + std::to_string(id)));
  // The record has just been removed, so the look-up is refused; the marker name shows that
  // nothing was copied into the caller's object.
  Vigil::Quarantine::QuarantineObject untouched;
  untouched.Filename = L"kept";
  EXPECT_THROW(facade_.quaGetOne(static_cast<std::uint64_t>(id), untouched),
               AdminFacade::QuaException);
  EXPECT_EQ(untouched.Filename, L"kept");
  facade_.quaMassRemove(com);
  // The latest filter the store saw is the one of the mass removal. By now no record matches it,
  // and that is not an error.
  EXPECT_EQ(product_.quarantine->Filters().back().Condition, com);
  EXPECT_EQ(facade_.quaTask()->GetTaskClass(), TaskClass::Quarantine);
}

// A restore asks for no destination: the file goes back where it came from.
TEST_F(AdminFacadeServicesTest, RestoreReturnsTheFileWhereItCameFrom) {
  const std::string file = product_.folder / "eicar.com";
  // The stream is a temporary that is destroyed at the end of this statement, so the contents are
  // flushed and the file is closed before the store takes it.
  std::ofstream(file) << "contents";
  long long id = 0;
  const Vigil::Quarantine::CommandError added = product_.quarantine->Store()->Add(
      file, Vigil::Quarantine::Object(file, {}, {}, {}, {}, "EICAR", false), id);
  ASSERT_EQ(static_cast<int>(added.Type), 0) << CommonFiles::conv::ConvertWString()(added.Description);
  // The file has to be gone once it is in quarantine; otherwise finding it later would prove
  // nothing about the restore.
  ASSERT_NE(::access(file.c_str(), F_OK), 0);

  facade_.quaRestore(id);
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "contents");
  // A successful restore also takes the record out of the store.
  EXPECT_TRUE(product_.quarantine->Objects().empty());
}

TEST_F(AdminFacadeServicesTest, ScanRefusalLeavesTheCountersAlone) {
  Standins::Failure refusal;
  refusal.refusal = BLS::CommandError(static_cast<BLIface::Protocol::ErrorType::Type>(7), 2,
                                      L"scanner busy");
  // The refusal answers one scan; the second call below gets the product's normal reply.
  product_.server.Script().Add(C::ScanFile, refusal);
  St::AVODSTasksStatisticsByTaskId stats;
  // A marker that no reply here carries: it must survive the refusal.
  stats.ScannedObjects = 99;
  try {
    facade_.scanFile(Vigil::Settings::ScanRequest({product_.folder / "1415"},
                                                  Vigil::Settings::ODS::Action::Recommended),
                     stats);
    FAIL() << "no exception";
  } catch (const Vigil::Settings::CommandError& e) {
    EXPECT_EQ(e.Description, L"scanner busy");
  }
  EXPECT_EQ(stats.ScannedObjects, 99u);
  facade_.scanFile(Vigil::Settings::ScanRequest({product_.folder / "1415"},
                                                Vigil::Settings::ODS::Action::Recommended),
                   stats);
  // The counters are overwritten, not added up: 1, and not 100.
  EXPECT_EQ(stats.ScannedObjects, 1u);
}

TEST_F(AdminFacadeServicesTest, EventSearchAsksForAtMostTenThousand) {
  EXPECT_EQ(facade_.eventStorageCount(L""), 0u);
  // The notifier has one handler for each event type. The macro is applied to every row of the
  // event table and writes an empty override for it, so a new row needs no change here.
  class Ignore : public Vigil::EventStorage::IObjectDemuxNotifier {
#define IGNORE_(id, name, suffix, payload) \
  void HandleEvent(std::shared_ptr<Vigil::EventStorage::suffix>, Vigil::EventStorage::ID_t) override {}
    HALVGARD_EVENT_TABLE(IGNORE_)
#undef IGNORE_
  } ignore;
  // The limit is cut to 10000, while the offset of 30000 goes through unchanged; the cap concerns
  // the size of one search and not how far into the events it reaches.
  facade_.eventStorageSearch(L"", 25000, 30000, ignore);
  facade_.eventStorageSearch(L"", 5, 0, ignore);
  const auto extractions = product_.events->Extractions();
  ASSERT_EQ(extractions.size(), 2u);
  EXPECT_EQ(extractions[0].limit, 10000u);
  EXPECT_EQ(extractions[0].offset, 30000u);
  EXPECT_EQ(extractions[1].limit, 5u);
  // The timer's label keeps the limit as asked, 25000. The two spaces before "limit" surround the
  // empty filter, and only the beginning is compared because the measured time follows.
  bool timed = false;
  for (const auto& text : Records())
    timed = timed || text.find("Timing: eventStorageSearch  limit: 25000 offset: 30000 ") == 0;
  EXPECT_TRUE(timed);
}

}  // namespace
}  // namespace Vigil
