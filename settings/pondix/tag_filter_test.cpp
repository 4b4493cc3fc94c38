/*
 * Tests how filtered fields pass through the container of filters and the file strategy built on
 * it. A run opens at a filter's first tag and ends at its last: when writing, values are queued
 * until the last one lets Save fold them; when reading, Load queues them and the fields take them
 * one by one. The first tests use a small filter that can be made to fail; the later ones use the
 * real filters through whole files. Most of them ask whether an open or broken run can disturb
 * what comes next.
 */
#include "settings/pondix/tag_filter.h"

#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/serialize_util/serialize_util.h"
#include "Loom/settings/checked_file_strategy.h"
#include "common_files/exception.h"
#include "common_files/testing/locale.h"
#include "schedule/src/settings/schedule_settings.h"
#include "settings/pondix/area_path.h"
#include "settings/pondix/ordered_file_strategy.h"
#include "settings/pondix/testing/file_form.h"

namespace Vigil::Settings {
namespace {

namespace fs = fabric::Serialization;
using Loom::SerializeUtil::ContainerSelector;
using testing::DataFormat;
using Text = fs::SimpleValueAdapter<std::wstring>;
using Number = fs::SimpleValueAdapter<int>;

constexpr fs::Tag kA(1, L"A");
constexpr fs::Tag kB(2, L"B");
// Lies outside the filter's run from A to B, so it goes to the container under its own name.
constexpr fs::Tag kC(3, L"C");
constexpr fs::Tag kFolded(1, L"AB");

// Folds A (text) and B (number) into "AB"; Load queues `load_count` values
// (2 is right) and `wrong_type` makes the second one a text.
class PairFilter : public TagFilter {
 public:
  PairFilter(int load_count = 2, bool wrong_type = false)
      : TagFilter(kA, kB), load_count_(load_count), wrong_type_(wrong_type) {}

  void Save(AnyStorage& values, fs::Container& c) const override {
    const auto a = std::any_cast<std::wstring>(values.at(0));
    const int b = std::any_cast<int>(values.at(1));
    // Thrown before the container is touched, so a failed Save leaves no "AB" entry behind.
    if (b < 0) CF_THROW(CommonFiles::Exception, "negative");
    c.Set(kFolded, a + L"|" + std::to_wstring(b));
  }
  void Load(AnyStorage& values, const fs::Container& c) const override {
    std::wstring text;
    c.Get(kFolded, text);
    const auto bar = text.find(L'|');
    // For "x|7" the bar is at 1, which gives "x" and 7. With a count of 1 the second value is held
    // back, and B finds nothing to take.
    if (load_count_ >= 1) values.emplace_back(text.substr(0, bar));
    if (load_count_ >= 2) {
      if (wrong_type_)
        values.emplace_back(text.substr(bar + 1));
      else
        values.emplace_back(std::stoi(text.substr(bar + 1)));
    }
    // Puts surplus values behind the two right ones, so the run still holds something when its
    // last field has been read.
    for (int i = 2; i < load_count_; ++i) values.emplace_back(0);
  }

 private:
  int load_count_;
  bool wrong_type_;
};

TagFilterContainer MakeContainer(std::shared_ptr<TagFilter> filter) {
  return TagFilterContainer(std::make_shared<TagFilterList>(TagFilterList{std::move(filter)}));
}

// Writes A="x", B=7, C=3 and reads them back into a, b, c.
void WriteThree(TagFilterContainer& filters, fs::Container& c) {
  filters.Set(c, kA, std::wstring(L"x"), static_cast<const Text*>(nullptr));
  filters.Set(c, kB, 7, static_cast<const Number*>(nullptr));
  filters.Set(c, kC, 3, static_cast<const Number*>(nullptr));
}

TEST(TagFilterContainerTest, ARunIsFoldedAndUnfoldedInTagOrder) {
  auto filters = MakeContainer(std::make_shared<PairFilter>());
  auto c = ContainerSelector<DataFormat::Xml>::Create();
  WriteThree(filters, *c);
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(c->GetBinary(bytes, false));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "<root><AB>x|7</AB><C>3</C></root>");

  std::wstring a;
  int b = 0, three = 0;
  // Read in the order of writing. The fields do not look into the container for entries named A
  // and B; both values come out of the one text under "AB".
  filters.Get(*c, kA, a, static_cast<const Text*>(nullptr));
  filters.Get(*c, kB, b, static_cast<const Number*>(nullptr));
  filters.Get(*c, kC, three, static_cast<const Number*>(nullptr));
  EXPECT_EQ(a, L"x");
  EXPECT_EQ(b, 7);
  EXPECT_EQ(three, 3);
}

// Each kind of broken run: the error, and a container that reads the next
// structure from idle runs.
TEST(TagFilterContainerTest, EveryFailureClosesTheRun) {
  struct Row {
    const char* name;
    int load_count;
    bool wrong_type;
    const char* message;  // null: std::bad_any_cast
  };
  // The first value is right in all three rows, so A reads well and the failure comes at B:
  // nothing left to take, one value too many, or a text where a number is wanted.
  const Row rows[] = {
      {"too few", 1, false, "ERROR: it is not possible to get more than loaded"},
      {"too many", 3, false, "ERROR: a part of parameters was not read"},
      {"wrong type", 2, true, nullptr},
  };
  // Written once with a correct filter, so the faults come from the reading side alone.
  auto source = ContainerSelector<DataFormat::Xml>::Create();
  auto right = MakeContainer(std::make_shared<PairFilter>());
  WriteThree(right, *source);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto filters = MakeContainer(std::make_shared<PairFilter>(row.load_count, row.wrong_type));
    std::wstring a;
    int b = 0;
    filters.Get(*source, kA, a, static_cast<const Text*>(nullptr));
    try {
      filters.Get(*source, kB, b, static_cast<const Number*>(nullptr));
      ADD_FAILURE() << "read";
    } catch (const CommonFiles::Exception& e) {
      // For the "wrong type" row the message is null, so a CommonFiles::Exception there fails the
      // comparison.
      EXPECT_STREQ(e.Description(), row.message);
    } catch (const std::bad_any_cast&) {
      EXPECT_EQ(row.message, nullptr);
    }
    // Idle again: the next A starts a new run.
    a.clear();
    EXPECT_NO_THROW(filters.Get(*source, kA, a, static_cast<const Text*>(nullptr)));
    EXPECT_EQ(a, L"x");
  }

  // A Save that throws closes the write run too.
  auto filters = MakeContainer(std::make_shared<PairFilter>());
  auto c = ContainerSelector<DataFormat::Xml>::Create();
  filters.Set(*c, kA, std::wstring(L"x"), static_cast<const Text*>(nullptr));
  // -1 makes PairFilter::Save throw, and it surfaces from setting B, the field that completes the
  // run.
  EXPECT_THROW(filters.Set(*c, kB, -1, static_cast<const Number*>(nullptr)),
               CommonFiles::Exception);
  // C must go straight to the container; were the write run still open, it would meet a run it
  // does not belong to.
  filters.Set(*c, kC, 3, static_cast<const Number*>(nullptr));
  EXPECT_FALSE(c->Exists(kFolded));
  EXPECT_TRUE(c->Exists(kC));
}

// Holds an area path and a schedule rule side by side, so one write passes through both real
// filters at different levels. The defaults are themselves the test value.
struct Scanned {
  std::wstring Name = L"area";
  BasicAreaPath<OdsFamily> AreaPath{FSType::Mounted, FSName::nfs, L"/mnt/data"};
  Schedule::ScheduleSettings Rule{Schedule::StartRuleType::Weekly,
                                  {2012, Loom::Settings::Month::Mar, 5, 10, 30, 0, 0,
                                   Loom::Settings::DayOfWeek::WorkDays, 0},
                                  0, 0, false};
  FABRIC_STRUCT(Scanned, (1, 0), FABRIC_FIELD(Name, 1), FABRIC_FIELD(AreaPath, 2),
                FABRIC_FIELD(Rule, 3))
};

class OrderedStrategyTest : public CommonFiles::testing::Utf8LocaleTest {};

// A run left open by whatever happened before is gone once a new top-level
// call starts.
TEST_F(OrderedStrategyTest, EveryTopLevelCallStartsWithIdleRuns) {
  auto& filters = OrderedFileSerializationStrategy::GetFilterContainer();
  auto scratch = ContainerSelector<DataFormat::Xml>::Create();
  // "Path" is the first tag of the area-path filter, so this opens a run that never gets its
  // FSType and FSName. If it lived on, the real path would queue up behind "/stale" and the
  // storage would hold four values where Save wants three.
  filters.Set(*scratch, fs::Tag(1, L"Path"), std::wstring(L"/stale"),
              static_cast<const Text*>(nullptr));
  const Scanned value;
  const std::string text = testing::FileText(value, DataFormat::Xml);
  EXPECT_EQ(text,
            "<root><Name>area</Name><AreaPath><Path>Mounted:nfs:/mnt/data</Path></AreaPath>"
            "<Rule><RuleType>Weekly</RuleType><StartTime>2012/Mar/05 10:30:00; WorkDays"
            "</StartTime><RandomInterval>0</RandomInterval><ExecuteTimeLimit>0</ExecuteTimeLimit>"
            "<RunMissedStartRules>no</RunMissedStartRules></Rule></root>");
  EXPECT_TRUE(testing::ReadFile<Scanned>(text, DataFormat::Xml) == value);
}

// Where no filter claims a field, the file is the checked strategy's.
TEST_F(OrderedStrategyTest, UnclaimedFieldsAreWrittenAsTheCheckedStrategyWritesThem) {
  // No field of a start time is claimed when it stands on its own.
  const Schedule::ScheduleTime time(2012, Loom::Settings::Month::Mar, 5, 1, 2, 3, 4,
                                    Loom::Settings::DayOfWeek::Sun, 5);
  // A typed null pointer: the serializer takes the strategy from its type, and no strategy object
  // is needed.
  const auto checked = static_cast<const Loom::Settings::CheckedFileSerializationStrategy*>(nullptr);
  for (DataFormat::Type format : {DataFormat::Xml, DataFormat::Ini}) {
    auto ordered_c = format == DataFormat::Xml ? ContainerSelector<DataFormat::Xml>::Create()
                                               : ContainerSelector<DataFormat::Ini>::Create();
    auto checked_c = format == DataFormat::Xml ? ContainerSelector<DataFormat::Xml>::Create()
                                               : ContainerSelector<DataFormat::Ini>::Create();
    // The same value goes through both strategies into fresh containers of one format, and the
    // results must agree byte for byte.
    fs::Serializer<Schedule::ScheduleTime>::Serialize(time, *ordered_c, testing::kOrdered);
    fs::Serializer<Schedule::ScheduleTime>::Serialize(time, *checked_c, checked);
    std::vector<unsigned char> a, b;
    ASSERT_TRUE(ordered_c->GetBinary(a, false));
    ASSERT_TRUE(checked_c->GetBinary(b, false));
    EXPECT_EQ(a, b) << testing::FormatName(format);
  }
}

// Runs are the calling thread's own: threads writing and reading at once
// never pick up each other's values.
TEST_F(OrderedStrategyTest, ThreadsKeepTheirRunsApart) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::vector<std::thread> threads;
  // Sized before the threads start and never resized, so each thread counts in its own element
  // without a lock.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      Scanned value;
      // Path and period differ from thread to thread ("/mnt/thread0" with 1 up to "/mnt/thread3"
      // with 4), so a value picked up from another run breaks the comparison.
      value.AreaPath.Path = L"/mnt/thread" + std::to_wstring(t);
      value.Rule.StartTime.TimePeriod = t + 1;
      for (int i = 0; i < kRounds; ++i) {
        // Even rounds use XML and odd ones Ini, so the formats alternate within a thread.
        const DataFormat::Type format = i % 2 ? DataFormat::Ini : DataFormat::Xml;
        try {
          if (!(testing::ReadFile<Scanned>(testing::FileText(value, format), format) == value))
            ++failures[t];
        } catch (...) {
          // An exception leaving a thread's function would end the whole program, so it is counted
          // as a failed round instead.
          ++failures[t];
        }
      }
    });
  }
  // All threads are joined before the counts are read; that makes reading them without a lock
  // correct.
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace Vigil::Settings
