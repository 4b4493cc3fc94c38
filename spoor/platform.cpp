/*
 * Wraps C library and pthread calls. The three string functions first return 0 for a null
 * destination or a size of zero, since size - 1 would wrap around in unsigned arithmetic; after
 * that they leave a terminated text.
 */
#include "spoor/platform.h"

#include <pthread.h>
#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace spoor {

// call_once passes a plain int's address to pthread_once, which compiles only where the two types
// are the same.
static_assert(std::is_same_v<pthread_once_t, int>, "once flags are plain ints");

void GetSystemTime(long& seconds, unsigned short& milliseconds, short& zone) {
  timeval tv{};
  struct timezone tz {};
  ::gettimeofday(&tv, &tz);
  seconds = tv.tv_sec;
  milliseconds = static_cast<unsigned short>(tv.tv_usec / 1000);
  zone = static_cast<short>(tz.tz_minuteswest);
}

int strcpy(char* destination, unsigned size, const char* source) {
  if (!destination || size == 0) return 0;
  if (!source) source = "";
  const std::size_t length = ::strnlen(source, size - 1);
  std::memcpy(destination, source, length);
  destination[length] = '\0';
  return 0;
}

int strcat(char* destination, unsigned size, const char* source) {
  if (!destination || size == 0) return 0;
  std::size_t used = ::strnlen(destination, size);
  if (used == size) {
    // No terminator inside the destination: end it where it must end.
    destination[size - 1] = '\0';
    return 0;
  }
  // With "ab" in 4 bytes, used is 2, and the 2 bytes left take one character and the zero.
  return spoor::strcpy(destination + used, static_cast<unsigned>(size - used), source);
}

int sprintf(char* destination, unsigned size, const char* format, ...) {
  if (!destination || size == 0) return 0;
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(destination, size, format, args);
  va_end(args);
  if (length < 0) {
    destination[0] = '\0';
    return -1;
  }
  // vsnprintf returns the untruncated length: 10 characters into 8 bytes give 10 here, and 7 is
  // returned.
  return static_cast<unsigned>(length) < size ? length : static_cast<int>(size - 1);
}

void OutputDebugString(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void call_once(void (*function)(), int& flag) { ::pthread_once(&flag, function); }

}  // namespace spoor
