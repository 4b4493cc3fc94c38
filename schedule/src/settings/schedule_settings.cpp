/*
 * Builds start times and start rules from plain values and checks the bounded ones on the way in,
 * so an object whose constructor returns holds a time of day, period, interval and limit within
 * their ranges.
 */
#include "schedule/src/settings/schedule_settings.h"

namespace Vigil::Settings::Schedule {

ScheduleTime::ScheduleTime(unsigned int year, MonthEnum::Type month, unsigned int day, int hour,
                           int min, int sec, unsigned int day_of_month,
                           DayOfWeekEnum::Type day_of_week, int time_period)
    : Year(year), Month(month), Day(day), DayOfMonth(day_of_month), DayOfWeek(day_of_week) {
  // Assigned in the body because an entry in the initializer list would replace the member
  // initializers that carry the limits. An hour of 24 throws here.
  Hour = hour;
  Min = min;
  Sec = sec;
  TimePeriod = time_period;
}

ScheduleSettings::ScheduleSettings(StartRuleType::Type rule_type, const ScheduleTime& start_time,
                                   int random_interval, int execute_time_limit,
                                   bool run_missed_start_rules)
    : RuleType(rule_type), StartTime(start_time), RunMissedStartRules(run_missed_start_rules) {
  RandomInterval = random_interval;
  ExecuteTimeLimit = execute_time_limit;
}

ScheduleSettings::ScheduleSettings(StartRuleType::Type rule_type, int random_interval,
                                   int execute_time_limit)
    : ScheduleSettings(rule_type, ScheduleTime(), random_interval, execute_time_limit, false) {}

}  // namespace Vigil::Settings::Schedule
