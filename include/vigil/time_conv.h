// Points in time as the text users read and type, in the process's local
// time zone: "YYYY-MM-DD hh:mm:ss" out; dates, times or both in.
#pragma once

#include <ctime>
#include <string>

namespace Vigil {

// "2011-03-05 07:08:09", or "2011-03-05" when `date_only`. Throws
// CommonFiles::Exception "Couldn't get local time" when the time has no local
// breakdown.
std::string TimeToStr(time_t time, bool date_only);

// Reads "Y-M-D h:m[:s]", "Y-M-D" or "h:m[:s]" (separators ".", "/" or "-",
// blanks and tabs around) as local time. An empty text gives `base`; a time
// alone is taken on the local date of `base`; a date alone is 00:00:00, or
// 23:59:59 when `end_of_day`. Throws CommonFiles::Exception for an
// unreadable text, a bad field or a time out of range.
time_t StrToTime(const std::string& text, time_t base);
time_t StrToTime(const std::string& text, time_t base, bool end_of_day);

namespace Detail {

bool IsLeap(int year);

// Each reads decimal digits and checks the field's range, throwing
// CommonFiles::Exception with the field's message.
int ConvertYear(const std::string& digits);   // 1970 and later
int ConvertMonth(const std::string& digits);  // 1..12
// 1 to the length of the month; `month` must be 1..12 and `year` positive.
int ConvertDay(const std::string& digits, int year, int month);
int ConvertHour(const std::string& digits);  // 0..23
int ConvertMin(const std::string& digits);   // 0..59
int ConvertSec(const std::string& digits);   // 0..59

}  // namespace Detail
}  // namespace Vigil
