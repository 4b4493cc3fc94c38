#include "statistics_iface/src/settings/statistics_types.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/testing/wire_bytes.h"
#include "Loom/settings/testing/settings_forms.h"
#include "common_files/testing/hex.h"
#include "fabric/serialization/errors.h"

namespace Vigil::Statistics {
namespace {

namespace fs = fabric::Serialization;
using namespace Loom::Settings::testing;

using Loom::protocol::testing::TagNames;

template <class T>
fs::ContainerPtr Reply(const T& value, unsigned short major, unsigned short minor) {
  auto c = WireContainer(value);
  c->Set(fs::kVersionTag, fs::version_t(major, minor));
  return c;
}

TEST(StatisticsTypesTest, RequestsNestTheirIntervalAndTaskWithVersions) {
  using CommonFiles::testing::ToHex;
  using Loom::protocol::testing::WireBytes;
  // count 3 | tag 1, signed 64-bit -1 | tag 2, signed 64-bit 2^40 | version 1.1
  const std::string interval =
      "00 00 00 00 00 00 00 03 "
      "00 00 00 01 00 00 00 07 ff ff ff ff ff ff ff ff "
      "00 00 00 02 00 00 00 07 00 00 01 00 00 00 00 00 "
      "00 00 ff 00 00 00 00 0d 00 00 00 00 00 00 00 02 "
      "00 00 00 04 00 01 00 00 00 04 00 01";
  EXPECT_EQ(ToHex(WireBytes(DateInterval(-1, 1LL << 40)), " "), interval);
  EXPECT_EQ(ToHex(WireBytes(DateIntervalSegments(DateInterval(-1, 1LL << 40), 10)), " "),
            "00 00 00 00 00 00 00 03 "
            "00 00 00 01 00 00 00 0e " + interval + " "
            "00 00 00 02 00 00 00 07 00 00 00 00 00 00 00 0a "
            "00 00 ff 00 00 00 00 0d 00 00 00 00 00 00 00 02 "
            "00 00 00 04 00 01 00 00 00 04 00 01");
  EXPECT_EQ(ToHex(WireBytes(DateIntervalTaskId(DateInterval(-1, 1LL << 40), TaskId(5))), " "),
            "00 00 00 00 00 00 00 03 "
            "00 00 00 01 00 00 00 0e " + interval + " "
            "00 00 00 02 00 00 00 0e 00 00 00 00 00 00 00 02 "
            "00 00 00 01 00 00 00 08 00 00 00 00 00 00 00 05 "
            "00 00 ff 00 00 00 00 0d 00 00 00 00 00 00 00 02 "
            "00 00 00 04 00 01 00 00 00 04 00 01 "
            "00 00 ff 00 00 00 00 0d 00 00 00 00 00 00 00 02 "
            "00 00 00 04 00 01 00 00 00 04 00 01");
}

TEST(StatisticsTypesTest, TagNamesKeepTheProductsSpelling) {
  const auto scan = TagNames<AVODSTasksStatistics>();
  ASSERT_EQ(scan.size(), 12u);
  EXPECT_EQ(scan[8], L"NotCuredbjects");
  EXPECT_EQ(TagNames<AVProductStatistics>(), scan);
  EXPECT_EQ(TagNames<AVQuarantineStatistics>().at(2), L"ManualySavedObjects");
  EXPECT_EQ(TagNames<DateIntervalSegments>(),
            (std::vector<std::wstring>{L"DateInterval", L"SegmentsNumber"}));
  EXPECT_EQ(TagNames<AVVirusesStatisticsArray>(), (std::vector<std::wstring>{L"StatisticsArray"}));
}

TEST(StatisticsTypesTest, RepliesReadEveryMemberWhateverTheMinor) {
  AVProductInfo info;
  info.AVProductName = L"Halvgard";
  info.AVProductVersion = L"8.0.1";
  info.AVProductInstallationDate = 1600000000;
  AVOASTasksStatistics oas;
  oas.ScannedObjects = 1ULL << 50;
  oas.NotCuredObjects = 9;
  oas.CorruptedObjects = 12;
  AVQuarantineStatistics quarantine;
  quarantine.ManualySavedObjects = 3;
  quarantine.FalseDetectedObjects = 12;
  AVBackupStatistics backup;
  backup.ObjectsInBackup = 1;
  backup.SuspiciousObjects = 6;
  AVUpdateStatistics update;
  update.CurrentAVBasesDate = -5;
  update.CurrentBasesState = Loom::Update::AVBasesState::Archaic;
  update.FailedUpdates = 8;
  AVVirusesStatisticsArray top;
  top.StatisticsArray.push_back(std::make_shared<AVVirusesStatistics>());
  top.StatisticsArray[0]->VirusName = L"EICAR";
  top.StatisticsArray[0]->InfectedObjects = 4;

  auto check = [](const auto& sent) {
    using T = std::decay_t<decltype(sent)>;
    for (unsigned short minor : {0, 1, 9}) {
      T first, second;
      ASSERT_EQ(ReadWire(Reply(sent, 1, minor), first), "ok");
      ASSERT_EQ(ReadWire(Reply(sent, 1, minor), second), "ok");
      EXPECT_TRUE(first == sent);
      EXPECT_TRUE(first == second);
    }
    for (auto [major, minor] : {std::pair{2, 0}, std::pair{0, 1}}) {
      T before = sent;
      EXPECT_THROW(Loom::protocol::def_deserialize(
                       before, Reply(T(), static_cast<unsigned short>(major),
                                     static_cast<unsigned short>(minor))),
                   fs::IncompatibleVersionError);
      EXPECT_TRUE(before == sent);
    }
    // Entries under other tags are ignored.
    auto extra = WireContainer(sent);
    extra->Set(fs::Tag(20, L"20"), 1);
    T read;
    EXPECT_EQ(ReadWire(extra, read), "ok");
  };
  check(info);
  check(oas);
  check(quarantine);
  check(backup);
  check(update);
  check(top);
  check(AVODSTasksStatisticsByTaskId());

  const AVUpdateStatistics defaults;
  EXPECT_EQ(defaults.CurrentBasesState, Loom::Update::AVBasesState::Unknown);
  EXPECT_TRUE(defaults == AVUpdateStatistics());
}

TEST(StatisticsTypesTest, BadMembersFailTheRead) {
  AVUpdateStatistics update;
  update.CurrentAVBasesDate = 100;
  update.LastUpdateAVBasesDate = 200;
  auto c = WireContainer(update);
  c->Set(fs::Tag(3, L""), 4);
  AVUpdateStatistics read;
  EXPECT_EQ(ReadWire(c, read), "Cannot find description for 4 in enum AVBasesState");
  EXPECT_EQ(read.CurrentAVBasesDate, 100);  // read before the failure
  EXPECT_EQ(read.LastUpdateAVBasesDate, 200);
  EXPECT_EQ(read.CurrentBasesState, Loom::Update::AVBasesState::Unknown);

  AVVirusesStatistics entry;
  auto mistyped = WireContainer(entry);
  mistyped->Set(fs::Tag(2, L""), 7LL);
  EXPECT_THROW(Loom::protocol::def_deserialize(entry, mistyped),
               fs::ContainerElementAccessError);
}

TEST(StatisticsTypesTest, TopListIsReplacedWholeOrNotAtAll) {
  auto list = [](std::initializer_list<const wchar_t*> names) {
    AVVirusesStatisticsArray a;
    for (const wchar_t* name : names) {
      a.StatisticsArray.push_back(std::make_shared<AVVirusesStatistics>());
      a.StatisticsArray.back()->VirusName = name;
      a.StatisticsArray.back()->InfectedObjects = 1;
    }
    return a;
  };
  const AVVirusesStatisticsArray five = list({L"a", L"b", L"c", L"d", L"e"});
  AVVirusesStatisticsArray target = five;

  auto broken = WireContainer(list({L"x", L"y", L"z"}));
  auto element = broken->GetArray(fs::Tag(1, L""))->GetContainer(1u);
  element->Set(fs::Tag(2, L""), 7LL);
  EXPECT_NE(ReadWire(broken, target), "ok");
  EXPECT_TRUE(target == five);

  ASSERT_EQ(ReadWire(WireContainer(list({L"x", L"y"})), target), "ok");
  EXPECT_TRUE(target == list({L"x", L"y"}));
  ASSERT_EQ(ReadWire(WireContainer(AVVirusesStatisticsArray()), target), "ok");
  EXPECT_TRUE(target.StatisticsArray.empty());
  EXPECT_FALSE(list({L"x"}) == list({L"x", L"x"}));

  // The record lists without a wire form compare by content too.
  AVProductStatisticsArray a, b;
  a.Records.push_back(std::make_shared<AVProductStatistics>());
  b.Records.push_back(std::make_shared<AVProductStatistics>());
  EXPECT_TRUE(a == b);
  b.Interval.SegmentsNumber = 3;
  EXPECT_FALSE(a == b);
}

TEST(StatisticsTypesTest, RuntimeTaskIdIsVersionAndIdentifier) {
  // count 2 | tag 1 unsigned 64-bit | 0xFF00 version 1.1
  EXPECT_EQ(CommonFiles::testing::ToHex(Loom::protocol::testing::WireBytes(RuntimeTaskId(0x0102030405060708ULL)), " "),
            "00 00 00 00 00 00 00 02 "
            "00 00 00 01 00 00 00 08 01 02 03 04 05 06 07 08 "
            "00 00 ff 00 00 00 00 0d 00 00 00 00 00 00 00 02 "
            "00 00 00 04 00 01 00 00 00 04 00 01");
}

TEST(StatisticsTypesTest, TaskStateReplyReadsEveryMinorAndChecksItsTables) {
  const AVTasksStatisticsByTaskId defaults;
  EXPECT_EQ(defaults.TaskState, Loom::Settings::TaskState::Stopped);
  EXPECT_EQ(defaults.TaskStateReason, Loom::Settings::TaskStateReason::Unknown);
  EXPECT_EQ(defaults.Date, 0);

  AVTasksStatisticsByTaskId sent;
  sent.TaskState = Loom::Settings::TaskState::Stopping;
  sent.TaskStateReason = Loom::Settings::TaskStateReason::Completion;
  sent.Date = 1700000000;
  for (unsigned short minor : {0, 1, 9}) {
    auto c = WireContainer(sent);
    c->Set(fs::kVersionTag, fs::version_t(1, minor));
    AVTasksStatisticsByTaskId read;
    EXPECT_EQ(ReadWire(c, read), "ok");
    EXPECT_EQ(read, sent);
  }
  auto c = WireContainer(sent);
  c->Set(fs::Tag(2, L""), 4);
  AVTasksStatisticsByTaskId read;
  EXPECT_EQ(ReadWire(c, read), "Cannot find description for 4 in enum TaskStateReason");
  EXPECT_EQ(read.TaskState, Loom::Settings::TaskState::Stopping);  // read before the failure
}

}  // namespace
}  // namespace Vigil::Statistics
