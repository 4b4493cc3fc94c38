// Small C-library helpers of the tracing library: bounded string copies, the
// wall-clock time of a record, debug output and once-only calls.
#pragma once

#include <string>

namespace spoor {

// Wall-clock time of day: seconds since the epoch, the microseconds divided
// by 1000, and the system time zone in minutes west of Greenwich as
// gettimeofday reports it (Linux keeps the kernel's zone there, usually 0).
void GetSystemTime(long& seconds, unsigned short& milliseconds, short& zone);

// Copy / append `source` into `destination` of `size` bytes, truncating so
// that the terminating zero fits. A null source counts as empty; a null
// destination or a size of 0 is left alone. Return 0.
int strcpy(char* destination, unsigned size, const char* source);
int strcat(char* destination, unsigned size, const char* source);

// printf-style formatting into `destination` of `size` bytes, truncating
// likewise. Returns the length of the text stored (at most size - 1), or -1
// for a format error.
int sprintf(char* destination, unsigned size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Writes `text` to standard output as it is: no line end, no flush.
void OutputDebugString(const std::string& text);

// Runs `function` once per `flag` (pthread_once; a flag starts at 0).
// Concurrent callers wait until the first run has finished.
void call_once(void (*function)(), int& flag);

}  // namespace spoor
