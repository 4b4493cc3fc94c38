/*
 * Turns a start time into its text and back, and describes a start rule in one line. Reading
 * copies the rest of the stream into a cursor, walks date, time, day and period in that order,
 * then moves the stream to where the cursor stopped. A malformed text is reported by that position
 * alone, and fields read before the fault stay set. Writing and reading are not exact inverses:
 * "10:30:00; Mon", written without a date, reads back with today's.
 */
#include "schedule/src/settings/schedule_text.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <iterator>
#include <string>

#include "common_files/exception.h"
#include "fabric/time/calendar.h"

namespace Vigil::Settings {

namespace {

using Schedule::ScheduleTime;
using MonthEnum = ScheduleTime::MonthEnum;
using DayOfWeekEnum = ScheduleTime::DayOfWeekEnum;

// A day name is a short word; a longer run of letters is no name at all.
constexpr std::size_t kMaxDayNameLength = 16;

std::tm Now(int (*convert)(std::tm*, const long*)) {
  const long now = static_cast<long>(std::time(nullptr));
  std::tm out{};
  convert(&out, &now);
  return out;
}

bool IsSpace(int c) { return c != EOF && std::isspace(static_cast<unsigned char>(c)); }

// Reading positions over the text that was left in the stream; the stream is
// put at the final position afterwards.
class Cursor {
 public:
  explicit Cursor(std::string text) : text_(std::move(text)) {}

  std::size_t Position() const { return position_; }
  int Peek() const {
    return position_ < text_.size() ? static_cast<unsigned char>(text_[position_]) : EOF;
  }
  // The next character, or EOF at the end of the text.
  int Take() {
    const int c = Peek();
    if (c != EOF) ++position_;
    return c;
  }
  void SkipSpace() {
    while (IsSpace(Peek())) ++position_;
  }
  // Blanks, then an optionally signed decimal number. Without a digit it
  // fails, leaving the position after the blanks. Saturates far outside
  // every range it is checked against.
  bool ReadNumber(long long& number) {
    SkipSpace();
    std::size_t at = position_;
    bool negative = false;
    if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) negative = text_[at++] == '-';
    if (at >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[at]))) return false;
    long long value = 0;
    while (at < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at]))) {
      // Below LLONG_MAX / 20, ten times the value plus a digit cannot overflow. Beyond that,
      // digits are still consumed but no longer counted, so the position ends behind the whole
      // number.
      if (value < LLONG_MAX / 20) value = value * 10 + (text_[at] - '0');
      ++at;
    }
    position_ = at;
    number = negative ? -value : value;
    return true;
  }
  // Up to `limit` characters, stopping before any of `stops` or a blank
  // (when `stop_at_space`) and at the end of the text.
  std::string TakeWord(std::size_t limit, const char* stops, bool stop_at_space) {
    std::string word;
    while (word.size() < limit) {
      const int c = Peek();
      if (c == EOF || std::strchr(stops, c) != nullptr) break;
      if (stop_at_space && IsSpace(c)) break;
      word.push_back(static_cast<char>(Take()));
    }
    return word;
  }

  void MarkRestorePoint() { restore_ = position_; }
  // Back to the restore point; the read ends there.
  void Restore() { position_ = restore_; }

 private:
  std::string text_;
  std::size_t position_ = 0;
  std::size_t restore_ = 0;
};

// Clamps instead of narrowing, so that the range check still sees a bad value: 4294967306 would
// narrow to 10 and pass as an hour, but becomes INT_MAX and is refused.
int ToInt(long long number) {
  if (number > INT_MAX) return INT_MAX;
  if (number < INT_MIN) return INT_MIN;
  return static_cast<int>(number);
}

// A day-of-week name of the table other than the unset value.
bool LookUpDay(const std::string& name, DayOfWeekEnum::Type& day) {
  for (const auto& row : DayOfWeekEnum::kNames) {
    if (row.value == DayOfWeekEnum::Unknown) continue;
    // A search over one row gives 0 on a match. Going row by row lets the unset row be skipped, so
    // its name counts as unknown.
    if (Loom::Settings::detail::FindName(&row, 1, name) == 0) {
      day = static_cast<DayOfWeekEnum::Type>(row.value);
      return true;
    }
  }
  return false;
}

bool LookUpMonth(const std::string& name, MonthEnum::Type& month) {
  const int index = Loom::Settings::detail::FindName(
      MonthEnum::kNames, std::size(MonthEnum::kNames), name);
  if (index <= 0) return false;  // row 0 is the unset month
  month = static_cast<MonthEnum::Type>(MonthEnum::kNames[index].value);
  return true;
}

// After an element: at the end of the text the value is complete, anything
// but ';' restores. True when another element follows; the restore point is
// then just after its ';'.
bool EnterElement(Cursor& cursor, int c) {
  if (c == EOF) return false;
  if (c != Separator::SeparatorElement()) {
    cursor.Restore();
    return false;
  }
  cursor.MarkRestorePoint();
  return true;
}

// The character that ends a number, kept in c, decides what the number was. In "2012/Mar/05
// 10:30:00; Mon; 2" the first number ends at '/', so it is a year; 10 ends at ':', so it is an
// hour; each ';' then opens the next element, first the day, then the period.
void ReadStartTime(Cursor& cursor, ScheduleTime& time) {
  long long number = 0;
  int c = EOF;
  if (!cursor.ReadNumber(number)) {
    c = cursor.Take();
  } else {
    c = cursor.Take();
    if (c == Separator::SeparatorDay()) {
      time.Year = static_cast<unsigned int>(number);
      MonthEnum::Type month = MonthEnum::Unknown;
      // At most three characters are taken and '/' must follow: "March" yields the valid "Mar",
      // but the 'c' behind it sends the cursor back.
      if (!LookUpMonth(cursor.TakeWord(3, "/;", false), month)) return cursor.Restore();
      time.Month = month;
      long long day = 0;
      if (cursor.Take() != Separator::SeparatorDay() || !cursor.ReadNumber(day))
        return cursor.Restore();
      time.Day = static_cast<unsigned int>(day);
      cursor.SkipSpace();
      // On failure number still holds the year. Clearing it makes "2012/Mar/05:30:00" mean hour 0
      // and not hour 2012.
      if (!cursor.ReadNumber(number)) number = 0;
      c = cursor.Take();
    } else {
      // Without a '/' after the first number there is no date, so today's is used. Month 0 is the
      // unset value, hence tm_mon + 1.
      const std::tm today = Now(fabric::Time::Local);
      time.Year = static_cast<unsigned int>(today.tm_year + 1900);
      time.Month = MonthEnum::CreateType(today.tm_mon + 1);
      time.Day = static_cast<unsigned int>(today.tm_mday);
    }
    if (c == Separator::SeparatorTime()) {
      time.Hour = ToInt(number);
      long long minute = 0;
      long long second = 0;
      if (!cursor.ReadNumber(minute) || cursor.Take() != Separator::SeparatorTime())
        return cursor.Restore();
      time.Min = ToInt(minute);
      if (!cursor.ReadNumber(second)) return cursor.Restore();
      time.Sec = ToInt(second);
      cursor.SkipSpace();
      c = cursor.Take();
    }
  }

  if (!EnterElement(cursor, c)) return;
  // A number is a day of the month, a word a day of the week. The word may be empty: in
  // "10:30:00;; 1" the second ';' stops it at once and both day fields stay unset.
  if (cursor.ReadNumber(number)) {
    time.DayOfMonth = static_cast<unsigned int>(number);
  } else {
    cursor.SkipSpace();
    const std::string name = cursor.TakeWord(kMaxDayNameLength, ";", true);
    if (!name.empty()) {
      DayOfWeekEnum::Type day = DayOfWeekEnum::Unknown;
      if (!LookUpDay(name, day)) return cursor.Restore();
      time.DayOfWeek = day;
    }
  }

  cursor.SkipSpace();
  if (!EnterElement(cursor, cursor.Take())) return;
  // The period may be missing after its ';', with or without blanks. Other text sends the cursor
  // back to just after that ';'.
  if (cursor.ReadNumber(number)) {
    time.TimePeriod = ToInt(number);
  } else if (cursor.Peek() != EOF) {
    cursor.Restore();
  }
}

}  // namespace

LimitPair<unsigned int> ScheduleConsts::Year() {
  const unsigned int year = static_cast<unsigned int>(Now(fabric::Time::Gmt).tm_year + 1900);
  return LimitPair<unsigned int>(year - 1, year + 10);
}

const LimitPair<unsigned int>& ScheduleConsts::Month() {
  static const LimitPair<unsigned int> days(0, 31);
  return days;
}

std::ostream& operator<<(std::ostream& out, const ScheduleTime& time) {
  const bool date = time.Year != 0 && time.Month.Get().GetValue() != MonthEnum::Unknown &&
                    time.Day != 0;
  const bool day_of_week = time.DayOfWeek.Get().GetValue() != DayOfWeekEnum::Unknown;
  const bool period = time.TimePeriod.GetValue() != 0;
  if (date) {
    out << time.Year << Separator::SeparatorDay() << time.Month.Get().GetValueStr()
        << Separator::SeparatorDay() << std::setfill('0') << std::setw(2) << time.Day << ' ';
  }
  // A date forces the time, so the blank after the date is never left at the end. setw lasts for
  // one output and has to be repeated.
  if (period || date || time.DayOfMonth != 0 || day_of_week) {
    out << std::setfill('0') << std::setw(2) << time.Hour.GetValue()
        << Separator::SeparatorTime() << std::setw(2) << time.Min.GetValue()
        << Separator::SeparatorTime() << std::setw(2) << time.Sec.GetValue();
  }
  bool day_written = true;
  if (day_of_week)
    out << Separator::SeparatorElement() << ' ' << time.DayOfWeek.Get().GetValueStr();
  else if (time.DayOfMonth != 0)
    out << Separator::SeparatorElement() << ' ' << time.DayOfMonth;
  else
    day_written = false;
  if (period) {
    // Holds the place of the missing day. With a single ';' the reader would take the period for a
    // day of the month.
    if (!day_written) out << Separator::SeparatorElement();
    out << Separator::SeparatorElement() << ' ' << time.TimePeriod.GetValue();
  }
  return out;
}

std::istream& operator>>(std::istream& in, ScheduleTime& time) {
  time = ScheduleTime();
  // Taken before the text is drained, because the final position is counted from here. A stream
  // that cannot tell its position gives -1 and stays drained.
  const std::istream::pos_type start = in.tellg();
  Cursor cursor{std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
  ReadStartTime(cursor, time);
  // seekg does not move a failed stream, so the state is cleared first. The stream state therefore
  // says nothing about a malformed text.
  in.clear();
  if (start != std::istream::pos_type(-1))
    in.seekg(start + static_cast<std::streamoff>(cursor.Position()));
  return in;
}

void WriteRuleDescription(std::ostream& out, int rule_type, const ScheduleTime& time) {
  using Rule = Schedule::StartRuleType;
  if (rule_type < Rule::Manual || rule_type > Rule::PS)
    CF_THROW(CommonFiles::Exception, "BUG: Unknown StartRuleType " + std::to_string(rule_type));
  out << Rule::GetTypeName(static_cast<Rule::Type>(rule_type));
  // Rests on the numeric order of the enumerators: 1 to 6 print their start time, while 0, 7 and 8
  // print the name alone.
  if (rule_type >= Rule::Once && rule_type <= Rule::Daily) out << ", " << time;
}

std::ostream& operator<<(std::ostream& out, const Schedule::ScheduleSettings& rule) {
  WriteRuleDescription(out, rule.RuleType.Get().GetValue(), rule.StartTime);
  return out;
}

}  // namespace Vigil::Settings
