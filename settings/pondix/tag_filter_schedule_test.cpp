/*
 * Tests the text form of a start time through whole rule files, in XML and Ini. One table goes
 * through the texts a file may hold and sorts them into accepted, refused and out of range; the
 * other tests write rules and read them back, and check what happens to missing or unknown
 * entries. A start time that has a time of day but no date takes the date of the read, so the
 * tests either give a date or work out today's with Today and Dated.
 */
#include "settings/pondix/tag_filter_schedule.h"

#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/testing/locale.h"
#include "schedule/src/settings/schedule_settings.h"
#include "schedule/src/settings/schedule_text.h"
#include "settings/pondix/settings_validator.h"
#include "settings/pondix/testing/file_form.h"

namespace Vigil::Settings {
namespace {

using Schedule::ScheduleSettings;
using Schedule::ScheduleTime;
using Schedule::StartRuleType;
using testing::DataFormat;
using testing::FileText;
using testing::ReadFile;
using Month = Loom::Settings::Month;
using Day = Loom::Settings::DayOfWeek;

constexpr DataFormat::Type kFormats[] = {DataFormat::Xml, DataFormat::Ini};

// The date is the local one, not UTC, because that is what the reader puts into an undated start
// time. Near midnight the two can differ by a day.
std::tm Today() {
  const long now = static_cast<long>(std::time(nullptr));
  std::tm out{};
  localtime_r(&now, &out);
  return out;
}

// tm counts years from 1900 and months from 0, so 5 March 2012 arrives as 112, 2 and 5 and becomes
// 2012, 3 and 5. The time is passed by value, which leaves the table row untouched.
ScheduleTime Dated(ScheduleTime time, const std::tm& day) {
  time.Year = static_cast<unsigned>(day.tm_year + 1900);
  time.Month = static_cast<Month::Type>(day.tm_mon + 1);
  time.Day = static_cast<unsigned>(day.tm_mday);
  return time;
}

// RuleType is always supplied, since a rule without it cannot be read and would fail before its
// start time was looked at.
std::string RuleXml(const std::string& start_time) {
  return "<root><RuleType>Weekly</RuleType><StartTime>" + start_time + "</StartTime></root>";
}

class StartTimeFileTest : public CommonFiles::testing::Utf8LocaleTest {};

// What the StartTime value of a file reads as. "today" rows carry the local
// date of the read; the date is taken on both sides of the read so a test
// run across midnight still passes.
TEST_F(StartTimeFileTest, LoadJudgesEveryFormOfTheText) {
  // Invalid is text that was not used up to its end; OutOfRange is a well-formed number too large
  // for its field. They arrive as different exceptions.
  enum Outcome { Accepted, Invalid, OutOfRange };
  struct Row {
    const char* text;
    Outcome outcome;
    bool today;
    // Compared for accepted rows. When `today` is set its date fields are zero and Dated fills
    // them in.
    ScheduleTime time;
    const char* range_message;
  };
  const ScheduleTime zero;
  // What follows the time is told apart by its place between semicolons: "; Mon" sets the eighth
  // field, "; 15" in the same place the seventh, and ";; 3" skips that place and sets the ninth.
  // Empty places at the end are accepted. A date alone reads as midnight, while a text without a
  // time of day, such as "; Mon", gets no date. Seconds are required, so "10:30" is refused.
  const Row rows[] = {
      {"", Accepted, false, zero, nullptr},
      {"10:30:00; Mon", Accepted, true, {0, Month::Unknown, 0, 10, 30, 0, 0, Day::Mon, 0}, nullptr},
      {"10:30", Invalid, false, zero, nullptr},
      {"10:30:", Invalid, false, zero, nullptr},
      {"2012/mar/05 10:30:00; mon", Accepted, false,
       {2012, Month::Mar, 5, 10, 30, 0, 0, Day::Mon, 0}, nullptr},
      {"2012/March/05 10:30:00", Invalid, false, zero, nullptr},
      {"10:30:00; Monday", Invalid, false, zero, nullptr},
      // The writer writes the group names: they read back.
      {"10:30:00; WorkDays", Accepted, true,
       {0, Month::Unknown, 0, 10, 30, 0, 0, Day::WorkDays, 0}, nullptr},
      {"10:30:00; weekend", Accepted, true,
       {0, Month::Unknown, 0, 10, 30, 0, 0, Day::WeekEnd, 0}, nullptr},
      {"10:30:00; Unknown", Invalid, false, zero, nullptr},
      {"25:00:00", OutOfRange, false, zero, "Value 25 is not in the range(0-23)"},
      {"10:61:00", OutOfRange, false, zero, "Value 61 is not in the range(0-59)"},
      {"10:30:00;; 1000", OutOfRange, false, zero, "Value 1000 is not in the range(0-999)"},
      {"10:30:00;; 2 x", Invalid, false, zero, nullptr},
      {"10:30:00;;", Accepted, true, {0, Month::Unknown, 0, 10, 30, 0, 0, Day::Unknown, 0}, nullptr},
      {"10:30:00;", Accepted, true, {0, Month::Unknown, 0, 10, 30, 0, 0, Day::Unknown, 0}, nullptr},
      {"2012/Mar/05", Accepted, false, {2012, Month::Mar, 5, 0, 0, 0, 0, Day::Unknown, 0}, nullptr},
      {"10:30:00 ; Mon", Accepted, true, {0, Month::Unknown, 0, 10, 30, 0, 0, Day::Mon, 0}, nullptr},
      {"10 :30:00", Invalid, false, zero, nullptr},
      {"10:30:00; 15", Accepted, true, {0, Month::Unknown, 0, 10, 30, 0, 15, Day::Unknown, 0}, nullptr},
      {"2012/Mar/07 07:05:09;; 3  ", Accepted, false,
       {2012, Month::Mar, 7, 7, 5, 9, 0, Day::Unknown, 3}, nullptr},
      {"; Mon", Accepted, false, {0, Month::Unknown, 0, 0, 0, 0, 0, Day::Mon, 0}, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("text |") + row.text + "|");
    const std::tm before = Today();
    switch (row.outcome) {
      case Accepted: {
        const ScheduleSettings read = ReadFile<ScheduleSettings>(RuleXml(row.text), DataFormat::Xml);
        const std::tm after = Today();
        if (row.today)
          EXPECT_TRUE(read.StartTime == Dated(row.time, before) ||
                      read.StartTime == Dated(row.time, after));
        else
          EXPECT_TRUE(read.StartTime == row.time);
        break;
      }
      case Invalid:
        try {
          ReadFile<ScheduleSettings>(RuleXml(row.text), DataFormat::Xml);
          ADD_FAILURE() << "accepted";
        } catch (const ValidationError& e) {
          // The message quotes the full text of the entry, including the part that had been read.
          EXPECT_EQ(std::string(e.what()), std::string("Invalid StartTime setting: ") + row.text);
        }
        break;
      case OutOfRange:
        try {
          ReadFile<ScheduleSettings>(RuleXml(row.text), DataFormat::Xml);
          ADD_FAILURE() << "accepted";
        } catch (const ValidationError&) {
          // A range error has to come through as it is; a reader that turned it into the general
          // refusal would end here, and the number and its limits would be lost to the user.
          ADD_FAILURE() << "the range error is expected, not the invalid-setting error";
        } catch (const CommonFiles::Exception& e) {
          EXPECT_STREQ(e.Description(), row.range_message);
        }
        break;
    }
  }
}

// Every value the writer produces reads back to an equal rule, the day-group
// names included.
TEST_F(StartTimeFileTest, EveryRuleTypeSurvivesBothFileForms) {
  // Holds the time of day 10:30:00 as well as the date, but no weekday and no period.
  const ScheduleTime date_only(2012, Month::Mar, 5, 10, 30, 0, 0, Day::Unknown, 0);
  // The start times given here all have a date; an undated one would come back with today's and
  // not compare equal. The three rules built without a start time write no entry and get the
  // default back. The other rows reach for the edges: 999 for the interval and the period, the
  // last second of a year and a leap day.
  const ScheduleSettings rules[] = {
      ScheduleSettings(StartRuleType::Manual, 0, 0),
      {StartRuleType::Once, date_only, 5, 60, true},
      {StartRuleType::Weekly, {2012, Month::Mar, 5, 10, 30, 0, 0, Day::Mon, 0}, 0, 0, false},
      {StartRuleType::Weekly, {2012, Month::Mar, 5, 10, 30, 0, 0, Day::WorkDays, 0}, 0, 0, false},
      {StartRuleType::Weekly, {2024, Month::Dec, 31, 23, 59, 59, 0, Day::WeekEnd, 2}, 999, 999, true},
      {StartRuleType::Monthly, {2012, Month::Mar, 5, 0, 0, 1, 15, Day::Unknown, 0}, 0, 0, false},
      {StartRuleType::Hourly, {2012, Month::Mar, 7, 7, 5, 9, 0, Day::Unknown, 3}, 0, 0, false},
      {StartRuleType::Minutely, {2012, Month::Jan, 1, 0, 0, 0, 0, Day::Unknown, 999}, 0, 0, false},
      {StartRuleType::Daily, {2012, Month::Feb, 29, 10, 30, 0, 0, Day::Unknown, 1}, 1, 0, false},
      ScheduleSettings(StartRuleType::BR, 0, 0),
      ScheduleSettings(StartRuleType::PS, 0, 7),
  };
  for (DataFormat::Type format : kFormats) {
    for (const ScheduleSettings& rule : rules) {
      std::ostringstream description;
      description << rule;
      SCOPED_TRACE(std::string(testing::FormatName(format)) + " " + description.str());
      const std::string text = FileText(rule, format);
      EXPECT_TRUE(ReadFile<ScheduleSettings>(text, format) == rule) << text;
    }
  }
}

// Without a date the reader puts today's in; from then on the value is
// stable.
TEST_F(StartTimeFileTest, AnUndatedStartTimeGainsTodaysDateOnce) {
  const std::tm before = Today();
  const ScheduleSettings first =
      ReadFile<ScheduleSettings>(RuleXml("10:30:00; WorkDays"), DataFormat::Xml);
  const std::tm after = Today();
  // Built without a date, then compared with the dates taken before and after the read, either of
  // which may be the reader's.
  const ScheduleTime undated(0, Month::Unknown, 0, 10, 30, 0, 0, Day::WorkDays, 0);
  EXPECT_TRUE(first.StartTime == Dated(undated, before) || first.StartTime == Dated(undated, after));
  // `first` now carries a date, so what is written is dated too, and this loop gives the same
  // result even if the day changes while it runs.
  for (DataFormat::Type format : kFormats) {
    const std::string text = FileText(first, format);
    EXPECT_TRUE(ReadFile<ScheduleSettings>(text, format) == first) << text;
  }
}

TEST_F(StartTimeFileTest, TheAllZeroStartTimeLeavesNoEntry) {
  ScheduleSettings manual;
  manual.StartTime.Hour = 10;  // a time of day alone writes nothing
  // The entries with zero or "no" are still written; StartTime alone is missing.
  EXPECT_EQ(FileText(manual, DataFormat::Xml),
            "<root><RuleType>Manual</RuleType><RandomInterval>0</RandomInterval>"
            "<ExecuteTimeLimit>0</ExecuteTimeLimit>"
            "<RunMissedStartRules>no</RunMissedStartRules></root>");
  EXPECT_EQ(FileText(manual, DataFormat::Ini),
            "RuleType=\"Manual\"\nRandomInterval=0\nExecuteTimeLimit=0\nRunMissedStartRules=no\n");
  // The hour set above is lost on the way, so the comparison is with a default start time and not
  // with the one in `manual`.
  for (DataFormat::Type format : kFormats)
    EXPECT_TRUE(ReadFile<ScheduleSettings>(FileText(manual, format), format).StartTime ==
                ScheduleTime());

  // The zero in the seventh field leaves the place after the first semicolon to the weekday, and
  // the period 2 follows the second: "; Mon; 2".
  ScheduleSettings weekly(StartRuleType::Weekly, {2012, Month::Mar, 5, 10, 30, 0, 0, Day::Mon, 2},
                          0, 0, false);
  EXPECT_EQ(FileText(weekly, DataFormat::Ini),
            "RuleType=\"Weekly\"\nStartTime=\"2012/Mar/05 10:30:00; Mon; 2\"\n"
            "RandomInterval=0\nExecuteTimeLimit=0\nRunMissedStartRules=no\n");
}

TEST_F(StartTimeFileTest, OptionalEntriesTakeTheirDefaultsAndNamesAreChecked) {
  // The lower-case "daily" is accepted, so rule names are read in any case.
  const ScheduleSettings read =
      ReadFile<ScheduleSettings>("<root><RuleType>daily</RuleType></root>", DataFormat::Xml);
  EXPECT_TRUE(read == ScheduleSettings(StartRuleType::Daily, 0, 0));
  // The limit belongs to the field and has to survive a read in which the entry was absent.
  EXPECT_EQ(read.RandomInterval.GetMax(), 999);

  try {
    ReadFile<ScheduleSettings>("<root><RuleType>Sometimes</RuleType></root>", DataFormat::Xml);
    ADD_FAILURE() << "accepted";
  } catch (const CommonFiles::Util::StringToItemEnumError& e) {
    EXPECT_STREQ(e.what(), "Cannot find value for string 'Sometimes' in enum RuleType");
  }
  try {
    // Year is a field of a start time, but at the rule's own level it is unknown: in a file the
    // date exists only inside the StartTime text.
    ReadFile<ScheduleSettings>("<root><RuleType>Daily</RuleType><Year>2012</Year></root>",
                               DataFormat::Xml);
    ADD_FAILURE() << "accepted";
  } catch (const CommonFiles::Exception& e) {
    EXPECT_STREQ(e.Description(), "Unknown property: Year");
  }
  // StartTime is a text in files: the name check does not look inside it.
  const ScheduleSettings odd = ReadFile<ScheduleSettings>(
      "<root><RuleType>Weekly</RuleType><StartTime>10:30:00; Mon<Junk>1</Junk></StartTime></root>",
      DataFormat::Xml);
  // The text has no date and so gains today's; comparing the weekday alone keeps the test
  // independent of the day it runs.
  EXPECT_EQ(odd.StartTime.DayOfWeek.Get().GetValue(), Day::Mon);
  // StartTime and the other entries may be left out, RuleType may not: without it the container's
  // access error comes through.
  EXPECT_THROW(ReadFile<ScheduleSettings>("<root><StartTime>10:30:00</StartTime></root>",
                                          DataFormat::Xml),
               fabric::Serialization::ContainerElementAccessError);
}

}  // namespace
}  // namespace Vigil::Settings
