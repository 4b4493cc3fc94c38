// A scope timer of the admin facade: an operation declares one first, and on
// leaving (return or throw) it writes "Timing: <name> <seconds> sec" as a
// Debug record of the "admin" category. Nothing is written, and the clock is
// not read again, when that record would not be.
#pragma once

#include <string>

namespace Vigil {

class DebugTiming {
 public:
  // Seconds since the epoch with microseconds (gettimeofday).
  static double getTime();

  explicit DebugTiming(std::string name);
  explicit DebugTiming(const std::wstring& name);  // converted through the locale
  ~DebugTiming();

  DebugTiming(const DebugTiming&) = delete;
  DebugTiming& operator=(const DebugTiming&) = delete;

 private:
  std::string name_;
  double start_;
};

}  // namespace Vigil
