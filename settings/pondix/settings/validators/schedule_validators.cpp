/*
 * Appends what it finds wrong with a schedule to a ValidationContext, so one call can report
 * several errors. The start rule picks the checks: rules without a start time only need certain
 * properties left unset, while the timed rules go on to the date, day of month, day of week and
 * period. The stricter validators run the general check first and then add their own errors to the
 * same context. A start rule, month or day of week that is refused as an unknown number throws
 * instead, which ends the call with the later checks undone.
 */
#include "settings/pondix/settings/validators/schedule_validators.h"

#include <ctime>
#include <memory>

namespace Vigil {
namespace Validation {
namespace Details {
namespace {

using Vigil::Settings::Schedule::StartRuleType;
using Time = Vigil::Settings::Schedule::ScheduleTime;

// Years a start date may name, around the current one.
constexpr unsigned kYearsBack = 1;
constexpr unsigned kYearsAhead = 10;
constexpr unsigned kMaxDay = 31;
constexpr int kMaxMonth = 12;
constexpr int kMaxWeekDay = 7;

unsigned CurrentUtcYear() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  return static_cast<unsigned>(utc.tm_year + 1900);
}

// Needs a month from 1 to 12, since month - 1 indexes the table. Dividing by four alone agrees
// with the calendar from 1901 to 2099: February has 29 days in 2028 and 28 in 2029.
unsigned MonthLength(unsigned year, int month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && year % 4 == 0) return 29;
  return kDays[month - 1];
}

void TimeError(ValidationContext& c, InvalidScheduleTime::ErrorReason reason) {
  c.AddError(std::make_shared<InvalidScheduleTime>(reason));
}

}  // namespace

void ValidateScheduleTime(const Time& time, StartRuleType::Type rule, ValidationContext& c,
                          unsigned current_year) {
  // Adding to the year, rather than subtracting from current_year, keeps a small current_year from
  // wrapping below zero. With current_year 2025, the years 2024 to 2035 pass, and so does 0, which
  // means not set.
  if (time.Year != 0 &&
      (time.Year + kYearsBack < current_year || time.Year > current_year + kYearsAhead))
    TimeError(c, InvalidScheduleTime::InvalidYear);
  if (time.Day != 0 && time.Day > kMaxDay) TimeError(c, InvalidScheduleTime::DayOutOfRange);
  const int month = static_cast<Time::MonthEnum::Type>(time.Month);
  if (month > kMaxMonth) ThrowUnknwonEnumValue("Month", month);

  if (time.Year != 0 || month != 0 || time.Day != 0) {
    // The order of the tests matters: MonthLength is reached only once the month is known to be 1
    // to 12. Day 32 was already reported above and gets this second error too.
    if (month < 1 || time.Year == 0 || time.Day < 1 || time.Day > MonthLength(time.Year, month))
      TimeError(c, InvalidScheduleTime::InvalidDate);
  } else if (rule == StartRuleType::Once || rule == StartRuleType::Hourly) {
    TimeError(c, InvalidScheduleTime::InvalidDate);
  }

  const int week_day = static_cast<Time::DayOfWeekEnum::Type>(time.DayOfWeek);
  if (time.DayOfMonth != 0) {
    if (time.DayOfMonth > kMaxDay || rule != StartRuleType::Monthly)
      TimeError(c, InvalidScheduleTime::InvalidDayOfMonth);
    else if (week_day != 0)
      TimeError(c, InvalidScheduleTime::InvalidDayOfWeek);
  } else {
    if (rule == StartRuleType::Monthly) TimeError(c, InvalidScheduleTime::InvalidDayOfMonth);
    if (week_day != 0) {
      // Thrown before the rule is compared, so 9 under a daily rule throws rather than adding an
      // error. Beside a day of month the number is not range-checked at all.
      if (week_day < 0 || week_day > kMaxWeekDay) ThrowUnknwonEnumValue("DayOfWeek", week_day);
      if (rule != StartRuleType::Weekly) TimeError(c, InvalidScheduleTime::InvalidDayOfWeek);
    } else if (rule == StartRuleType::Weekly) {
      TimeError(c, InvalidScheduleTime::InvalidDayOfWeek);
    }
  }

  if ((rule == StartRuleType::Daily || rule == StartRuleType::Hourly ||
       rule == StartRuleType::Minutely) &&
      time.TimePeriod.GetValue() == 0)
    TimeError(c, InvalidScheduleTime::InvalidExecutionPeriod);
}

void ValidateScheduleTime(const Time& time, StartRuleType::Type rule, ValidationContext& c) {
  ValidateScheduleTime(time, rule, c, CurrentUtcYear());
}

void ValidateSchedule(const Vigil::Settings::Schedule::ScheduleSettings& schedule,
                      ValidationContext& c) {
  const auto rule = static_cast<StartRuleType::Type>(schedule.RuleType);
  // There is no default label: a number that matches no case leaves the switch and reaches the
  // throw at the end.
  switch (rule) {
    case StartRuleType::Manual:
      if (schedule.RandomInterval.GetValue() != 0)
        c.AddError(std::make_shared<SchedulePropertyUnset>("RandomInterval"));
      // Manual must leave both properties unset, so it can collect two errors, RandomInterval
      // first.
      [[fallthrough]];
    case StartRuleType::BR:
    case StartRuleType::PS:
      if (schedule.RunMissedStartRules)
        c.AddError(std::make_shared<SchedulePropertyUnset>("RunMissedStartRules"));
      return;
    case StartRuleType::Once:
    case StartRuleType::Weekly:
    case StartRuleType::Monthly:
    case StartRuleType::Hourly:
    case StartRuleType::Minutely:
    case StartRuleType::Daily:
      ValidateScheduleTime(schedule.StartTime, rule, c);
      return;
  }
  ThrowUnknwonEnumValue("RuleType", rule);
}

}  // namespace Details

template <>
void Validator<Vigil::Settings::Schedule::ScheduleSettings>::Validate(
    const Vigil::Settings::Schedule::ScheduleSettings& schedule) {
  Details::ValidateSchedule(schedule, context_);
}

void UpdateScheduleValidator::Validate(
    const Vigil::Settings::Schedule::ScheduleSettings& schedule) {
  // The qualified call reaches the base version, which this non-virtual method hides; without it
  // only the extra rule would run.
  Validator::Validate(schedule);
  if (static_cast<int>(schedule.RuleType) == Vigil::Settings::Schedule::StartRuleType::BR)
    MutableContext().AddError(std::make_shared<InvalidBaseReloadUpdateSchedule>());
}

void OasScheduleValidator::Validate(const Vigil::Settings::Schedule::ScheduleSettings& schedule) {
  using Rule = Vigil::Settings::Schedule::StartRuleType;
  Validator::Validate(schedule);
  const int rule = static_cast<Rule::Type>(schedule.RuleType);
  if (rule != Rule::PS && rule != Rule::Manual)
    MutableContext().AddError(std::make_shared<InvalidOasSchedule>());
  // Tested apart from the start rule, so a daily schedule with a random interval gets the same
  // error twice.
  if (schedule.ExecuteTimeLimit.GetValue() != 0 || schedule.RandomInterval.GetValue() != 0)
    MutableContext().AddError(std::make_shared<InvalidOasSchedule>());
}

}  // namespace Validation
}  // namespace Vigil
