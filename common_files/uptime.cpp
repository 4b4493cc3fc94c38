/*
 * Reads the uptime from the kernel with sysinfo and turns a failure into a SystemException
 * carrying errno.
 */
#include "common_files/uptime.h"

#include <sys/sysinfo.h>

#include "common_files/exception.h"

namespace CommonFiles {
namespace Util {

time_t GetUpTime() {
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) CF_THROW(SystemException, "GetUpTime()", errno);
  return static_cast<time_t>(info.uptime);
}

}  // namespace Util
}  // namespace CommonFiles
