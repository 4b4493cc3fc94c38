#include "include/vigil/time_conv.h"

#include <cassert>
#include <charconv>
#include <climits>

#include <boost/regex.hpp>

#include "common_files/exception.h"

namespace Vigil {

namespace {

constexpr int kFirstYear = 1970;
constexpr int kMonths = 12;
constexpr int kHours = 24;
constexpr int kMinutes = 60;
constexpr int kSeconds = 60;
constexpr int kFebruary = 2;
constexpr int kFebruaryNonLeap = 28;

// February counted at 29; ConvertDay checks leap years separately.
constexpr int kMonthLength[kMonths] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Decimal digits to int; false for anything else or a value beyond int.
bool ParseDigits(const std::string& digits, int& value) {
  if (digits.empty()) return false;
  long long v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > INT_MAX) return false;
  }
  value = static_cast<int>(v);
  return true;
}

// Reads `digits` and checks low <= value <= high; throws `message` + digits.
int ConvertField(const std::string& digits, int low, int high, const char* message) {
  int value = 0;
  if (!ParseDigits(digits, value) || value < low || value > high)
    CF_THROW(CommonFiles::Exception, message + digits);
  return value;
}

void LocalTime(time_t time, std::tm& out) {
  if (!::localtime_r(&time, &out)) CF_THROW(CommonFiles::Exception, "Couldn't get local time");
}

// Formats of the input, "\t" being a tab. Each must match the whole text.
const boost::regex& DateTimeExpression() {
  static const boost::regex e(
      "[\t ]*([0-9]{4})[./-]([0-9]{1,2})[./-]([0-9]{1,2})[\t ]{1,}([0-9]{1,2}):([0-9]{1,2})"
      "(:([0-9]{1,2}))?[\t ]*");
  return e;
}

const boost::regex& DateExpression() {
  static const boost::regex e("[\t ]*([0-9]{4})[./-]([0-9]{1,2})[./-]([0-9]{1,2})[\t ]*");
  return e;
}

const boost::regex& TimeExpression() {
  static const boost::regex e("[\t ]*([0-9]{1,2}):([0-9]{1,2})(:([0-9]{1,2}))?[\t ]*");
  return e;
}

void SetDate(const boost::smatch& m, std::tm& tm) {
  const int year = Detail::ConvertYear(m[1].str());
  const int month = Detail::ConvertMonth(m[2].str());
  const int day = Detail::ConvertDay(m[3].str(), year, month);
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
}

// `first` is the group of the hours; the seconds are two groups further on.
void SetTime(const boost::smatch& m, int first, std::tm& tm) {
  tm.tm_hour = Detail::ConvertHour(m[first].str());
  tm.tm_min = Detail::ConvertMin(m[first + 1].str());
  tm.tm_sec = m[first + 3].matched ? Detail::ConvertSec(m[first + 3].str()) : 0;
}

// Appends `value` as printf's "%d" would, or as "%02d" with `two_digits`.
void AppendNumber(std::string& out, int value, bool two_digits) {
  if (two_digits && value >= 0 && value < 100) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
    return;
  }
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace

std::string TimeToStr(time_t time, bool date_only) {
  std::tm tm{};
  LocalTime(time, tm);
  // Written digit by digit: every event record carries one, and snprintf's
  // format parsing cost more than the rest of the conversion.
  std::string out;
  out.reserve(date_only ? 10 : 19);
  AppendNumber(out, tm.tm_year + 1900, false);
  out += '-';
  AppendNumber(out, tm.tm_mon + 1, true);
  out += '-';
  AppendNumber(out, tm.tm_mday, true);
  if (date_only) return out;
  out += ' ';
  AppendNumber(out, tm.tm_hour, true);
  out += ':';
  AppendNumber(out, tm.tm_min, true);
  out += ':';
  AppendNumber(out, tm.tm_sec, true);
  return out;
}

time_t StrToTime(const std::string& text, time_t base) { return StrToTime(text, base, false); }

time_t StrToTime(const std::string& text, time_t base, bool end_of_day) {
  if (text.empty()) return base;

  std::tm tm{};
  boost::smatch m;
  if (boost::regex_match(text, m, DateTimeExpression())) {
    SetDate(m, tm);
    SetTime(m, 4, tm);
  } else if (boost::regex_match(text, m, DateExpression())) {
    SetDate(m, tm);
    if (end_of_day) {
      tm.tm_hour = kHours - 1;
      tm.tm_min = kMinutes - 1;
      tm.tm_sec = kSeconds - 1;
    }
  } else if (boost::regex_match(text, m, TimeExpression())) {
    LocalTime(base, tm);
    SetTime(m, 1, tm);
  } else {
    CF_THROW(CommonFiles::Exception, "Invalid date format: " + text);
  }

  tm.tm_isdst = -1;
  const time_t result = std::mktime(&tm);
  if (result == static_cast<time_t>(-1))
    CF_THROW(CommonFiles::Exception, "Specified date/time value out of valid range: " + text);
  return result;
}

namespace Detail {

bool IsLeap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int ConvertYear(const std::string& digits) {
  int year = 0;
  if (!ParseDigits(digits, year) || year < kFirstYear)
    CF_THROW(CommonFiles::Exception,
             "Invalid year value: " + digits + ", please specify value greater or equal 1970");
  return year;
}

int ConvertMonth(const std::string& digits) {
  return ConvertField(digits, 1, kMonths, "Invalid month value: ");
}

int ConvertDay(const std::string& digits, int year, int month) {
  assert(!(month < 1 || 12 < month));
  assert(year > 0);
  // Without assertions a bad month must still not index past the table.
  const int longest = month >= 1 && month <= kMonths ? kMonthLength[month - 1] : 0;
  const int day = ConvertField(digits, 1, longest, "Invalid day value: ");
  if (month == kFebruary && day > kFebruaryNonLeap && !IsLeap(year))
    CF_THROW(CommonFiles::Exception, "Invalid day value (nonleap year): " + digits);
  return day;
}

int ConvertHour(const std::string& digits) {
  return ConvertField(digits, 0, kHours - 1, "Invalid hours value: ");
}

int ConvertMin(const std::string& digits) {
  return ConvertField(digits, 0, kMinutes - 1, "Invalid minutes value: ");
}

int ConvertSec(const std::string& digits) {
  return ConvertField(digits, 0, kSeconds - 1, "Invalid seconds value: ");
}

}  // namespace Detail
}  // namespace Vigil
