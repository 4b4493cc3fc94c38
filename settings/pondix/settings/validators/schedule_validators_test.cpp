/*
 * Runs whole schedules through a validator and compares the exact error texts, in the order they
 * were added. Rule_ builds a schedule from plain numbers, and ErrorsOf passes it to the general
 * validator unless a stricter type is named. Dates are derived from the current UTC year because
 * the validator reads the clock itself. Numbers outside an enumeration have their own test, since
 * they throw and leave no list to compare.
 */
#include "settings/pondix/settings/validators/schedule_validators.h"

#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Vigil::Validation {
namespace {

using Vigil::Settings::Schedule::ScheduleSettings;
using Vigil::Settings::Schedule::ScheduleTime;
using Rule = Vigil::Settings::Schedule::StartRuleType;
using ::testing::ElementsAre;

unsigned ThisYear() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  return static_cast<unsigned>(utc.tm_year + 1900);
}

// Validate is not virtual, so V must be the very type whose rules are wanted. A new validator for
// each call keeps the errors of earlier schedules out of the list, and a warning fails the calling
// test.
template <class V = Validator<ScheduleSettings>>
std::vector<std::string> ErrorsOf(const ScheduleSettings& s) {
  V v;
  v.Validate(s);
  EXPECT_TRUE(v.GetWarnings().empty());
  std::vector<std::string> texts;
  for (const auto& e : v.GetErrors()) texts.push_back(e->what());
  return texts;
}

const std::string kDate = "Incorrect schedule time. Reason: the date value is invalid.";
const std::string kYear = "Incorrect schedule time. Reason: the year value is invalid.";
const std::string kDayRange =
    "Incorrect schedule time. Reason: the day value is not in the range (1-31).";
const std::string kDayOfMonth =
    "Incorrect schedule time. Reason: the day of month value is invalid.";
const std::string kDayOfWeek = "Incorrect schedule time. Reason: the day of week value is invalid.";
const std::string kPeriod =
    "Incorrect schedule time. Reason: the execution time period is invalid.";

// The default period of 1 keeps the period rule quiet, so a case about dates reports only dates.
// Month and day of week come as integers so that a case can pass a number beyond the enumeration,
// such as day of week 8.
ScheduleSettings Rule_(Rule::Type rule, unsigned year, int month, unsigned day,
                       unsigned day_of_month = 0, int day_of_week = 0, int period = 1) {
  ScheduleSettings s;
  s.RuleType = rule;
  s.StartTime.Year = year;
  s.StartTime.Month = static_cast<ScheduleTime::MonthEnum::Type>(month);
  s.StartTime.Day = day;
  s.StartTime.DayOfMonth = day_of_month;
  s.StartTime.DayOfWeek = static_cast<ScheduleTime::DayOfWeekEnum::Type>(day_of_week);
  s.StartTime.TimePeriod = period;
  return s;
}

TEST(ScheduleValidator, StartTimeRulesPerStartRule) {
  const unsigned y = ThisYear();
  // The next multiple of four after y: 2025 gives 2028, and 2028 gives 2032. It lies at most four
  // years ahead, so the year after it, which is not a leap year, is also within the limit of ten.
  const unsigned leap = y + 4 - y % 4;  // within the allowed years
  // Each list holds all errors of its case in order. Day 32 of January fails both the range and
  // the date check, while monthly on day 32 gives one error, because a bad day of month leaves the
  // day of week unexamined.
  const struct {
    const char* name;
    ScheduleSettings schedule;
    std::vector<std::string> errors;
  } cases[] = {
      {"default", ScheduleSettings(), {}},
      {"once without date", Rule_(Rule::Once, 0, 0, 0), {kDate}},
      {"once on 29 Feb of a leap year", Rule_(Rule::Once, leap, 2, 29), {}},
      {"once on 29 Feb otherwise", Rule_(Rule::Once, leap + 1, 2, 29), {kDate}},
      {"year not set", Rule_(Rule::Daily, 0, 3, 5), {kDate}},
      {"last year", Rule_(Rule::Daily, y - 1, 3, 5), {}},
      {"eleven years on", Rule_(Rule::Daily, y + 11, 3, 5), {kYear}},
      {"day 32", Rule_(Rule::Daily, y, 1, 32), {kDayRange, kDate}},
      {"day 31 of April", Rule_(Rule::Daily, y, 4, 31), {kDate}},
      {"monthly without day of month", Rule_(Rule::Monthly, 0, 0, 0), {kDayOfMonth}},
      {"monthly with day of week", Rule_(Rule::Monthly, 0, 0, 0, 15, 3), {kDayOfWeek}},
      {"monthly on day 32", Rule_(Rule::Monthly, 0, 0, 0, 32, 3), {kDayOfMonth}},
      {"daily with day of month", Rule_(Rule::Daily, 0, 0, 0, 15), {kDayOfMonth}},
      {"weekly without day of week", Rule_(Rule::Weekly, 0, 0, 0), {kDayOfWeek}},
      {"weekly on Sunday, no period", Rule_(Rule::Weekly, 0, 0, 0, 0, 7, 0), {}},
      {"daily with day of week", Rule_(Rule::Daily, 0, 0, 0, 0, 2), {kDayOfWeek}},
      {"daily, no period", Rule_(Rule::Daily, 0, 0, 0, 0, 0, 0), {kPeriod}},
      {"minutely, no period", Rule_(Rule::Minutely, 0, 0, 0, 0, 0, 0), {kPeriod}},
      {"hourly, nothing", Rule_(Rule::Hourly, 0, 0, 0, 0, 0, 0), {kDate, kPeriod}},
  };
  // A mismatch does not stop the loop, so one run shows every failing case by name.
  for (const auto& c : cases) EXPECT_EQ(ErrorsOf(c.schedule), c.errors) << c.name;
}

TEST(ScheduleValidator, ManualAndEventRulesNeedNoTime) {
  ScheduleSettings manual(Rule::Manual, 5, 0);
  manual.RunMissedStartRules = true;
  EXPECT_THAT(ErrorsOf(manual), ElementsAre("Incorrect schedule, property RandomInterval",
                                            "Incorrect schedule, property RunMissedStartRules"));
  // The random interval of 5 that Manual refuses passes here, since only the Manual case tests it.
  ScheduleSettings ps(Rule::PS, 5, 7);
  EXPECT_TRUE(ErrorsOf(ps).empty());
  ps.RunMissedStartRules = true;
  EXPECT_THAT(ErrorsOf(ps), ElementsAre("Incorrect schedule, property RunMissedStartRules"));
}

TEST(ScheduleValidator, ValuesWithoutMeaningThrow) {
  // The second case has a rule that takes no day of week, and it still throws, because the range
  // is tested before the rule.
  const struct {
    ScheduleSettings schedule;
    std::string text;
  } cases[] = {
      {Rule_(Rule::Weekly, 0, 0, 0, 0, 8), "Property DayOfWeek has unknown enum value: 8"},
      {Rule_(Rule::Daily, 0, 0, 0, 0, 9), "Property DayOfWeek has unknown enum value: 9"},
  };
  for (const auto& c : cases) {
    Validator<ScheduleSettings> v;
    try {
      v.Validate(c.schedule);
      // Reached only when Validate returns normally; without it a missing exception would pass
      // unnoticed.
      ADD_FAILURE() << "no exception for " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.text);
    }
  }
}

TEST(ScheduleValidator, OnAccessAndUpdateTasksAreStricter) {
  const std::string kOas = "Incorrect schedule: OAS start rule could be of PS or Manual type only";
  ScheduleSettings daily = Rule_(Rule::Daily, 0, 0, 0, 0, 0, 0);
  daily.RandomInterval = 10;
  // The period of 0 breaks the general rule and comes first; the daily rule and the random
  // interval then add one error each.
  EXPECT_THAT(ErrorsOf<OasScheduleValidator>(daily), ElementsAre(kPeriod, kOas, kOas));
  EXPECT_TRUE(ErrorsOf<OasScheduleValidator>(ScheduleSettings(Rule::PS, 0, 0)).empty());
  // The start rule is allowed here, so the single error comes from the time limit of 3.
  EXPECT_THAT(ErrorsOf<OasScheduleValidator>(ScheduleSettings(Rule::Manual, 0, 3)),
              ElementsAre(kOas));

  ScheduleSettings reload(Rule::BR, 0, 0);
  EXPECT_THAT(ErrorsOf<UpdateScheduleValidator>(reload),
              ElementsAre("Incorrect schedule: Update start rule must not be of Base Reload type"));
  // The update task does not restrict the random interval, so only the missing period is reported.
  EXPECT_TRUE(ErrorsOf<UpdateScheduleValidator>(daily).size() == 1);
}

}  // namespace
}  // namespace Vigil::Validation
