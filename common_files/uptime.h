// Seconds since the system booted: the time base of the networking library's
// timers. Unlike the wall clock it never jumps when the date is set.
#pragma once

#include <ctime>

namespace CommonFiles {
namespace Util {

// Whole seconds since boot (sysinfo). Never decreases while the system runs.
// Throws CommonFiles::SystemException "GetUpTime()" when sysinfo fails.
time_t GetUpTime();

}  // namespace Util
}  // namespace CommonFiles
