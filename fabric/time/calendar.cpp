/*
 * Wraps gmtime_r and localtime_r, turning their null result into -1.
 */
#include "fabric/time/calendar.h"

namespace fabric {
namespace Time {

int Gmt(std::tm* out, const long* seconds) {
  if (!out || !seconds) return -1;
  // The C functions need a time_t pointer, and long may be another type.
  const std::time_t t = *seconds;
  return ::gmtime_r(&t, out) ? 0 : -1;
}

int Local(std::tm* out, const long* seconds) {
  if (!out || !seconds) return -1;
  const std::time_t t = *seconds;
  return ::localtime_r(&t, out) ? 0 : -1;
}

}  // namespace Time
}  // namespace fabric
