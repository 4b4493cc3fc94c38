#include "spoor/log_file_suffix.h"

#include "fabric/time/calendar.h"
#include "spoor/platform.h"
#include "spoor/trace_limits.h"

namespace spoor {

std::string MakeLogFileSuffix(unsigned long number) {
  long seconds = 0;
  unsigned short milliseconds = 0;
  short zone = 0;
  GetSystemTime(seconds, milliseconds, zone);
  return MakeLogFileSuffix(number, seconds, milliseconds);
}

std::string MakeLogFileSuffix(unsigned long number, long seconds, unsigned short milliseconds) {
  std::tm tm{};
  // A time the calendar cannot hold leaves the fields at zero; a name is
  // still made.
  if (fabric::Time::Local(&tm, &seconds) != 0) tm = std::tm{};
  char suffix[kLogFileSuffixSize];
  spoor::sprintf(suffix, sizeof suffix, "_%04d%02d%02d_%02d%02d%02d%u_%lu.log", tm.tm_year + 1900,
                 tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                 static_cast<unsigned>(milliseconds), number);
  return suffix;
}

}  // namespace spoor
