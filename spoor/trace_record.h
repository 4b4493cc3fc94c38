// One finished trace line as a sink receives it.
#pragma once

#include <ctime>
#include <string>

#include "spoor/trace_level.h"

namespace spoor {

class TraceRecord {
 public:
  // Also records the processor clock and the wall-clock time (GetSystemTime).
  TraceRecord(const std::string& category, const std::string& text, TraceLevel::Enum level,
              unsigned long process_id, unsigned long thread_id);
  // Every field given, for records made elsewhere than in a trace statement.
  TraceRecord(const std::string& category, const std::string& text, TraceLevel::Enum level,
              std::clock_t clock, unsigned long process_id, unsigned long thread_id, long seconds,
              unsigned short milliseconds, short zone);

  // The category name.
  const std::string& Subsystem() const { return category_; }
  const std::string& Message() const { return text_; }
  TraceLevel::Enum Level() const { return level_; }
  // Processor time of the process when the record was made.
  std::clock_t Clock() const { return clock_; }
  unsigned long ThreadId() const { return thread_id_; }
  unsigned long ProcessId() const { return process_id_; }
  // Wall-clock seconds since 1970-01-01 UTC and the milliseconds within.
  long Timestamp() const { return seconds_; }
  unsigned short Millisec() const { return milliseconds_; }
  // The system time zone, minutes west of Greenwich.
  short Zone() const { return zone_; }

  // "%x %X" of the UTC time under the process's time locale (at most 63
  // characters; "00/00/0000 00:00:00" when the time cannot be converted),
  // then " GMT " and the whole hours east as "%+03d:00" (-zone / 60,
  // truncated). In the C locale 0 seconds at zone -180 give
  // "01/01/70 00:00:00 GMT +03:00".
  static std::string FormatDateTime(long seconds, short zone);
  // "%H:%M:%S" of the UTC time of day ("00:00:00" when the time cannot be
  // converted), then ".%03d" of the milliseconds: "01:01:01.007".
  static std::string FormatTime(long seconds, unsigned short milliseconds);

 private:
  std::string category_;
  std::string text_;
  TraceLevel::Enum level_;
  std::clock_t clock_;
  unsigned long thread_id_;
  unsigned long process_id_;
  long seconds_ = 0;
  unsigned short milliseconds_ = 0;
  short zone_ = 0;
};

}  // namespace spoor
