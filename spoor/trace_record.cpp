/*
 * Builds trace records and turns their times into text. One constructor samples the processor
 * clock and the wall clock, the other stores the values it is given. Both static formatters break
 * the seconds down as UTC and put a fixed text of zeros in place of a time that cannot be
 * converted.
 */
#include "spoor/trace_record.h"

#include "fabric/time/calendar.h"
#include "spoor/platform.h"
#include "spoor/trace_limits.h"

namespace spoor {

TraceRecord::TraceRecord(const std::string& category, const std::string& text,
                         TraceLevel::Enum level, unsigned long process_id,
                         unsigned long thread_id)
    : category_(category),
      text_(text),
      level_(level),
      clock_(std::clock()),
      thread_id_(thread_id),
      process_id_(process_id) {
  // The initializer list has already sampled the processor clock; the wall-clock fields hold their
  // zero defaults until this call fills them.
  GetSystemTime(seconds_, milliseconds_, zone_);
}

TraceRecord::TraceRecord(const std::string& category, const std::string& text,
                         TraceLevel::Enum level, std::clock_t clock, unsigned long process_id,
                         unsigned long thread_id, long seconds, unsigned short milliseconds,
                         short zone)
    : category_(category),
      text_(text),
      level_(level),
      clock_(clock),
      thread_id_(thread_id),
      process_id_(process_id),
      seconds_(seconds),
      milliseconds_(milliseconds),
      zone_(zone) {}

std::string TraceRecord::FormatDateTime(long seconds, short zone) {
  char date[kTimeTextSize];
  std::tm tm{};
  // strftime gives 0 both for a text that does not fit and for an empty one.
  if (fabric::Time::Gmt(&tm, &seconds) != 0 || std::strftime(date, sizeof date, "%x %X", &tm) == 0)
    spoor::strcpy(date, sizeof date, "00/00/0000 00:00:00");
  char out[kTimeTextSize];
  // The zone is only printed, never added to the date. Zone 90 gives -90 / 60 = -1, shown as
  // "-01", since the sign counts toward the width of three.
  spoor::sprintf(out, sizeof out, "%s GMT %+03d:00", date, -zone / 60);
  return out;
}

std::string TraceRecord::FormatTime(long seconds, unsigned short milliseconds) {
  char time[kTimeTextSize];
  std::tm tm{};
  if (fabric::Time::Gmt(&tm, &seconds) != 0 || std::strftime(time, sizeof time, "%H:%M:%S", &tm) == 0)
    spoor::strcpy(time, sizeof time, "00:00:00");
  char out[kTimeTextSize];
  // The width pads 7 to "007" but cuts nothing, so a value above 999 would show all its digits.
  spoor::sprintf(out, sizeof out, "%s.%03d", time, static_cast<int>(milliseconds));
  return out;
}

}  // namespace spoor
