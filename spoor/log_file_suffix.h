// The tail that file sinks give their trace file names.
#pragma once

#include <string>

namespace spoor {

// "_" YYYYMMDD "_" HHMMSS, the milliseconds in decimal without leading zeros,
// "_" the number, ".log", from the local wall-clock time now:
// "_20110512_09030456_1234.log" for 1234 at 2011-05-12 09:03:04.056.
std::string MakeLogFileSuffix(unsigned long number);
// The same at a given time (seconds since the epoch and milliseconds).
std::string MakeLogFileSuffix(unsigned long number, long seconds, unsigned short milliseconds);

}  // namespace spoor
