// The stand-in's prediction of start events from one rule.
#include "standins/schedule_service.h"

#include <ctime>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace schedule_service_test {
namespace {

using Standins::VSS::ScheduleSettings;
using Standins::VSS::ScheduleTime;
using Rule = Standins::VSS::StartRuleType;
using Month = Loom::Settings::Month;
using Day = Loom::Settings::DayOfWeek;

// Local time, as the rules mean it.
time_t Local(int year, int month, int day, int hour, int min, int sec = 0) {
  // Goes through mktime as the code under test does, so the cases hold in whatever time zone the
  // test runs.
  tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = min;
  parts.tm_sec = sec;
  parts.tm_isdst = -1;
  return mktime(&parts);
}

// Fixes the arguments PredictStarts does not read, so the cases differ only in rule type and time.
ScheduleSettings Rule_(Rule::Type type, const ScheduleTime& time) {
  return ScheduleSettings(type, time, 0, 0, false);
}

// The weekly and daily cases can be checked by hand. With the 6th a Monday, the 10th is a Friday,
// the 11th and 12th the week end and the 13th a Monday again. Every third day from the 1st gives
// the 4th, 7th, 10th and 13th; from the 5th to midnight at the start of the 12th, that leaves the
// 7th and 10th.
TEST(ScheduleServiceTest, PredictStartsFollowsEachRule) {
  // 2098-01-06 is a Monday.
  const struct {
    const char* name;
    // In the times below the arguments run year, month, day, hour, minute, second, day of month,
    // week day, period. A zero year leaves the rule undated, so it counts from the day of begin.
    ScheduleSettings rule;
    // Inclusive: the limit case has its first start exactly at begin, while the past one begins a
    // second after its only start and so gets none.
    time_t begin;
    // Inclusive as well, as the minutely case shows with its start at 01:00; nullopt leaves the
    // search open, and the limit of 1 then asks for the next start only.
    std::optional<time_t> end;
    unsigned limit;
    // Compared as a whole, so order and count matter; empty means that the rule yields no start.
    std::vector<time_t> starts;
  } cases[] = {
      {"hourly every 2 h from its date", Rule_(Rule::Hourly, ScheduleTime(2098, Month::Jan, 5, 1, 0, 0, 0, Day::Unknown, 2)),
       Local(2098, 1, 5, 4, 30), Local(2098, 1, 5, 10, 0), 100,
       {Local(2098, 1, 5, 5, 0), Local(2098, 1, 5, 7, 0), Local(2098, 1, 5, 9, 0)}},
      {"minutely from the query's day, end included", Rule_(Rule::Minutely, ScheduleTime(0, Month::Unknown, 0, 0, 0, 0, 0, Day::Unknown, 15)),
       Local(2098, 1, 5, 0, 20), Local(2098, 1, 5, 1, 0), 100,
       {Local(2098, 1, 5, 0, 30), Local(2098, 1, 5, 0, 45), Local(2098, 1, 5, 1, 0)}},
      {"monthly on the 31st skips short months", Rule_(Rule::Monthly, ScheduleTime(0, Month::Unknown, 0, 12, 0, 0, 31, Day::Unknown, 0)),
       Local(2098, 1, 1, 0, 0), Local(2098, 5, 31, 23, 0), 100,
       {Local(2098, 1, 31, 12, 0), Local(2098, 3, 31, 12, 0), Local(2098, 5, 31, 12, 0)}},
      {"work days", Rule_(Rule::Weekly, ScheduleTime(0, Month::Unknown, 0, 6, 0, 0, 0, Day::WorkDays, 0)),
       Local(2098, 1, 10, 0, 0), Local(2098, 1, 13, 23, 0), 100,
       {Local(2098, 1, 10, 6, 0), Local(2098, 1, 13, 6, 0)}},
      {"week end", Rule_(Rule::Weekly, ScheduleTime(0, Month::Unknown, 0, 6, 0, 0, 0, Day::WeekEnd, 0)),
       Local(2098, 1, 10, 0, 0), Local(2098, 1, 13, 23, 0), 100,
       {Local(2098, 1, 11, 6, 0), Local(2098, 1, 12, 6, 0)}},
      {"every third day from its date", Rule_(Rule::Daily, ScheduleTime(2098, Month::Jan, 1, 12, 0, 0, 0, Day::Unknown, 3)),
       Local(2098, 1, 5, 0, 0), Local(2098, 1, 12, 0, 0), 100,
       {Local(2098, 1, 7, 12, 0), Local(2098, 1, 10, 12, 0)}},
      {"daily, the next start only", Rule_(Rule::Daily, ScheduleTime(0, Month::Unknown, 0, 12, 0, 0, 0, Day::Unknown, 1)),
       Local(2098, 1, 5, 13, 0), std::nullopt, 1, {Local(2098, 1, 6, 12, 0)}},
      {"once, ahead", Rule_(Rule::Once, ScheduleTime(2098, Month::Mar, 4, 5, 6, 7, 0, Day::Unknown, 0)),
       Local(2098, 1, 1, 0, 0), std::nullopt, 1, {Local(2098, 3, 4, 5, 6, 7)}},
      {"once, past", Rule_(Rule::Once, ScheduleTime(2098, Month::Mar, 4, 5, 6, 7, 0, Day::Unknown, 0)),
       Local(2098, 3, 4, 5, 6, 8), std::nullopt, 1, {}},
      {"limit", Rule_(Rule::Minutely, ScheduleTime(0, Month::Unknown, 0, 0, 0, 0, 0, Day::Unknown, 1)),
       Local(2098, 1, 5, 0, 0), Local(2098, 1, 6, 0, 0), 2,
       {Local(2098, 1, 5, 0, 0), Local(2098, 1, 5, 0, 1)}},
      {"manual", ScheduleSettings(), Local(2098, 1, 1, 0, 0), std::nullopt, 1, {}},
      {"product start", ScheduleSettings(Rule::PS, 0, 0), Local(2098, 1, 1, 0, 0), std::nullopt, 1, {}},
  };
  // A failed expectation does not end the loop, so the remaining cases still run, and the name
  // tells which one failed.
  for (const auto& c : cases)
    EXPECT_EQ(Standins::PredictStarts(c.rule, c.begin, c.end, c.limit), c.starts) << c.name;
}

}  // namespace
}  // namespace schedule_service_test
