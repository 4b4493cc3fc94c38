// The text form of a start time, as settings files hold it in one
// "StartTime" value, and the one-line description of a start rule.
//
//   [date ]time[; day][; period]      date  = year '/' Mon '/' day (2 digits)
//                                     time  = hh ':' mm ':' ss (2 digits each)
//   2012/Mar/05 10:30:00              Once
//   10:30:00; Mon                     Weekly (day of week, or a group name)
//   10:30:00; 15                      Monthly (day of month)
//   10:30:00;; 1                      Daily, Hourly, Minutely (period; the
//                                     empty day element keeps its ';')
//   2012/Mar/05 10:30:00; Mon; 2      every element at once
//
// The date is written when year, month and day are all set; the time when a
// date, a day or a period is written. A start time with none of these writes
// the empty text. The day of the week wins over the day of the month.
//
// Reading: names compare without regard to case; months have their three
// letters, days of the week their table names ("Mon" to "Sun", "WorkDays",
// "WeekEnd"). A text that begins with a time of day (no date) takes today's
// local date; an empty text, or one that begins with ';', leaves the date
// unset. Blanks may stand before a number and before ';', never before ':'.
#pragma once

#include <istream>
#include <ostream>
#include <utility>

#include "schedule/src/settings/schedule_settings.h"

namespace Vigil::Settings {

// Lower bound, then upper bound.
template <class T>
struct LimitPair : std::pair<T, T> {
  LimitPair(T lower, T upper) : std::pair<T, T>(lower, upper) {}
};

struct Separator {
  static char SeparatorDay() { return '/'; }      // inside the date
  static char SeparatorTime() { return ':'; }     // inside the time of day
  static char SeparatorElement() { return ';'; }  // before the day and the period
};

// The limits that the validation of schedule settings applies.
struct ScheduleConsts {
  static unsigned int YearUnset() { return 0; }
  // The value of a day field (Day, DayOfMonth) that is not set.
  static unsigned int MonthUnset() { return 0; }
  // From last year to ten years ahead, the current year taken in UTC at each
  // call.
  static LimitPair<unsigned int> Year();
  // The range of a day of the month, (0, 31).
  static const LimitPair<unsigned int>& Month();
};

// Writes the text form of `time`. When a date or a time of day was written,
// the stream's fill character is left at '0'.
std::ostream& operator<<(std::ostream& out, const Schedule::ScheduleTime& time);

// Resets `time` to its default and reads the text form from the stream's
// position. A malformed text moves the stream back to the last restore point
// (the start, or just after the last ';' read) and stops there: the caller
// judges the result by what is left unread. Throws only the range error of an
// hour, minute, second or period outside its range.
std::istream& operator>>(std::istream& in, Schedule::ScheduleTime& time);

// The one-line description of a rule: its name, and for the rules Once to
// Daily ", " and the text form of the start time. Throws
// CommonFiles::Exception "BUG: Unknown StartRuleType <n>" for a rule number
// above 8.
std::ostream& operator<<(std::ostream& out, const Schedule::ScheduleSettings& rule);

// The description of a rule given by number (what operator<< above writes).
void WriteRuleDescription(std::ostream& out, int rule_type, const Schedule::ScheduleTime& time);

}  // namespace Vigil::Settings

namespace Vigil::Settings::Schedule {
// Found by argument-dependent lookup from any namespace.
using Vigil::Settings::operator<<;
using Vigil::Settings::operator>>;
}  // namespace Vigil::Settings::Schedule
