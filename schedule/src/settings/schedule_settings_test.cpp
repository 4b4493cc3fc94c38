/*
 * Pins down the text form of start times, the description of rules, the ranges the constructors
 * enforce and the wire format. The text tests print into a stream and compare strings. The wire
 * tests either send a structure through WireRoundTrip and compare it with its source, or build a
 * container by hand to reach input the serializer would not write, such as a rule without a rule
 * type.
 */
#include "schedule/src/settings/schedule_settings.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Loom/protocol/payload.h"
#include "common_files/exception.h"
#include "fabric/serialization/errors.h"
#include "schedule/src/settings/schedule_text.h"
#include "settings/pondix/testing/wire.h"

namespace Vigil::Settings::Schedule {
namespace {

namespace fs = fabric::Serialization;
using Month = Loom::Settings::Month;
using Day = Loom::Settings::DayOfWeek;
using Vigil::Settings::testing::WireRoundTrip;

std::string Text(const ScheduleTime& time) {
  std::ostringstream out;
  out << time;
  return out.str();
}

TEST(ScheduleTimeTextTest, WritesTheElementsThatAreSet) {
  struct Row {
    ScheduleTime time;
    const char* text;
  };
  // The nine values stand in constructor order: year, month, day, hour, minute, second, day of the
  // month, day of the week, period.
  const Row rows[] = {
      {{2012, Month::Mar, 5, 10, 30, 0, 0, Day::Unknown, 0}, "2012/Mar/05 10:30:00"},
      {{0, Month::Unknown, 0, 10, 30, 0, 0, Day::Mon, 0}, "10:30:00; Mon"},
      {{0, Month::Unknown, 0, 10, 30, 0, 15, Day::Unknown, 0}, "10:30:00; 15"},
      {{0, Month::Unknown, 0, 10, 30, 0, 0, Day::Unknown, 1}, "10:30:00;; 1"},
      {{2012, Month::Mar, 5, 10, 30, 0, 0, Day::Mon, 2}, "2012/Mar/05 10:30:00; Mon; 2"},
      {{2012, Month::Mar, 7, 7, 5, 9, 0, Day::Unknown, 3}, "2012/Mar/07 07:05:09;; 3"},
      {{0, Month::Unknown, 0, 8, 0, 0, 0, Day::WorkDays, 0}, "08:00:00; WorkDays"},
      // The day of the week wins; the day of the month is lost.
      {{0, Month::Unknown, 0, 8, 0, 0, 31, Day::WeekEnd, 0}, "08:00:00; WeekEnd"},
      // An incomplete date is not written.
      {{2012, Month::Unknown, 5, 8, 0, 0, 0, Day::Unknown, 4}, "08:00:00;; 4"},
      // Nothing to anchor a time of day to: nothing at all.
      {{0, Month::Unknown, 0, 10, 30, 0, 0, Day::Unknown, 0}, ""},
      {ScheduleTime(), ""},
  };
  for (const Row& row : rows) EXPECT_EQ(Text(row.time), row.text);

  // The fill character outlasts the write, so a caller that pads afterwards on the same stream has
  // to set its own.
  std::ostringstream out;
  out << ScheduleTime(0, Month::Unknown, 0, 1, 2, 3, 0, Day::Mon, 0);
  EXPECT_EQ(out.fill(), '0');
}

TEST(ScheduleTimeTextTest, DescriptionNamesTheRule) {
  struct Row {
    ScheduleSettings rule;
    const char* text;
  };
  const ScheduleTime monday(0, Month::Unknown, 0, 10, 30, 0, 0, Day::Mon, 0);
  // Manual, BR and PS get a start time that would print, to show that they leave it out. Daily
  // gets an empty one, and its comma and blank stay.
  const Row rows[] = {
      {{StartRuleType::Weekly, monday, 0, 0, false}, "Weekly, 10:30:00; Mon"},
      {{StartRuleType::Once, {2012, Month::Mar, 5, 10, 30, 0, 0, Day::Unknown, 0}, 0, 0, false},
       "Once, 2012/Mar/05 10:30:00"},
      {{StartRuleType::Daily, ScheduleTime(), 0, 0, false}, "Daily, "},
      {{StartRuleType::Manual, monday, 0, 0, false}, "Manual"},
      {{StartRuleType::BR, monday, 0, 0, false}, "BR"},
      {{StartRuleType::PS, monday, 0, 0, false}, "PS"},
  };
  for (const Row& row : rows) {
    std::ostringstream out;
    out << row.rule;
    EXPECT_EQ(out.str(), row.text);
  }
  std::ostringstream out;
  try {
    // The number is passed directly because the checked rule type of a ScheduleSettings would
    // refuse 9 before any description is written.
    WriteRuleDescription(out, 9, monday);
    ADD_FAILURE() << "described";
  } catch (const CommonFiles::Exception& e) {
    EXPECT_STREQ(e.Description(), "BUG: Unknown StartRuleType 9");
  }
}

TEST(ScheduleSettingsTest, DefaultsAndRanges) {
  const ScheduleSettings rule;
  EXPECT_EQ(rule.RuleType.Get().GetValue(), StartRuleType::Manual);
  EXPECT_TRUE(rule.StartTime == ScheduleTime());
  EXPECT_EQ(rule.RandomInterval.GetMax(), 999);
  EXPECT_EQ(rule.ExecuteTimeLimit.GetMax(), 999);
  EXPECT_FALSE(rule.RunMissedStartRules);

  try {
    // 24 is the first hour past the limit; the message shows that the member keeps its own range
    // when a value is assigned.
    ScheduleTime(0, Month::Unknown, 0, 24, 0, 0, 0, Day::Unknown, 0);
    ADD_FAILURE();
  } catch (const CommonFiles::Exception& e) {
    EXPECT_STREQ(e.Description(), "Value 24 is not in the range(0-23)");
  }
  EXPECT_THROW(ScheduleSettings(StartRuleType::Daily, 1000, 0), CommonFiles::Exception);
  EXPECT_THROW(ScheduleTime(0, Month::Unknown, 0, 0, 0, 0, 0, Day::Unknown, -1),
               CommonFiles::Exception);

  const auto limits = ScheduleConsts::Year();
  // The bounds are the current year - 1 and + 10, so their distance is 11 whatever the clock says.
  EXPECT_EQ(limits.second - limits.first, 11u);
  EXPECT_EQ(ScheduleConsts::Month().first, 0u);
  EXPECT_EQ(ScheduleConsts::Month().second, 31u);
}

TEST(ScheduleWireTest, StructuresRoundTrip) {
  // Values other than the defaults make a field that is lost on the way show up as a difference.
  ScheduleSettings rule(StartRuleType::Weekly,
                        {2012, Month::Mar, 5, 10, 30, 0, 0, Day::WeekEnd, 7}, 3, 4, true);
  EXPECT_TRUE(WireRoundTrip(rule) == rule);

  ScheduleQuery query;
  query.QueryType = QueryType::Time;
  query.BeginDate = -1;
  query.EndDate = 1700000000;
  query.TaskId = 42;
  EXPECT_TRUE(WireRoundTrip(query) == query);

  QueryResult result;
  result.ScheduleRules.push_back(std::make_shared<ScheduleSettings>(rule));
  auto event = std::make_shared<ScheduleEvent>();
  event->Date = 1700000000;
  event->TaskId = 7;
  event->RuleIndex = 1;  // one past the last rule: legal
  result.Event.push_back(event);
  const QueryResult back = WireRoundTrip(result);
  EXPECT_TRUE(back == result);
  // The lists hold shared pointers. The addresses differ although the results are equal, so the
  // comparison above looks at the contents.
  EXPECT_NE(back.ScheduleRules[0].get(), result.ScheduleRules[0].get());
}

// A rule container built by hand: what a peer may send.
TEST(ScheduleWireTest, ReadingRulesFromPeers) {
  const fs::Tag version(fs::kVersionTag);
  const fs::Tag rule_type(1, L"RuleType");

  // Version 2.5 is accepted where the structure declares 2.0, because the major number matches.
  // The rule type is the one field present.
  auto bare = Loom::protocol::create_container();
  bare->Set(version, fs::version_t(2, 5));
  bare->Set(rule_type, static_cast<int>(StartRuleType::PS));
  // The target starts with other values in every optional field, so the equality below proves that
  // absent fields are reset to their defaults and do not keep old contents.
  ScheduleSettings read(StartRuleType::Daily, {0, Month::Unknown, 0, 1, 1, 1, 0, Day::Mon, 5}, 9,
                        9, true);
  Loom::protocol::def_deserialize(read, bare);
  EXPECT_TRUE(read == ScheduleSettings(StartRuleType::PS, 0, 0));

  // The major numbers on both sides of 2. A valid rule type is present, so the version alone can
  // cause the error.
  for (unsigned short major : {1, 3}) {
    auto other = Loom::protocol::create_container();
    other->Set(version, fs::version_t(major, 0));
    other->Set(rule_type, 1);
    ScheduleSettings target;
    EXPECT_THROW(Loom::protocol::def_deserialize(target, other),
                 fs::IncompatibleVersionError);
  }

  auto no_rule = Loom::protocol::create_container();
  no_rule->Set(version, fs::version_t(2, 0));
  ScheduleSettings target;
  // RuleType is declared without a default, so its absence is an error and does not mean Manual.
  EXPECT_THROW(Loom::protocol::def_deserialize(target, no_rule),
               fs::ContainerElementAccessError);

  auto bad_rule = Loom::protocol::create_container();
  bad_rule->Set(version, fs::version_t(2, 0));
  bad_rule->Set(rule_type, 9);
  try {
    Loom::protocol::def_deserialize(target, bad_rule);
    ADD_FAILURE();
  } catch (const CommonFiles::Util::ItemToStringEnumError& e) {
    EXPECT_STREQ(e.what(), "Cannot find description for 9 in enum StartRuleType");
  }

  QueryResult result;
  auto future = Loom::protocol::create_container();
  future->Set(version, fs::version_t(2, 0));
  // Both lists are present, though empty, so the error comes from major version 2 where
  // QueryResult takes 1.
  future->CreateArray(fs::Tag(1, L"Event"), 0);
  future->CreateArray(fs::Tag(2, L"ScheduleRules"), 0);
  EXPECT_THROW(Loom::protocol::def_deserialize(result, future), fs::IncompatibleVersionError);
}

}  // namespace
}  // namespace Vigil::Settings::Schedule
