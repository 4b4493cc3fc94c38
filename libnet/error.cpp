#include "libnet/error.h"

#include <cstring>

#include "libnet/limits.h"

namespace Net {

std::string errno_str(int error_number) {
  char buffer[kErrnoTextBufferSize] = {};
  // The GNU strerror_r may return a static text instead of filling buffer.
  return ::strerror_r(error_number, buffer, sizeof buffer);
}

}  // namespace Net
