// Crash backtraces of the supervisor's processes, written from the handler
// of a fatal signal just before it raises the signal again.
//
// File: <directory>/<pid>/<backtrace_filename>, mode 0600, appended to:
//   "<time> Backtrace on signal <signal> size <frames>:\n"
//   [with signal information] "SIGINFO sign .. errno .. code .. PID .. UID .."
//   then the symbol lines of Backtrace::GetBacktraceSymbols.
// The text is built on the stack (kCrashTextSize bytes, kCrashFrames frames).
#pragma once

#include <signal.h>

namespace CommonFiles {
namespace bt {

inline constexpr int kCrashTextSize = 64500;
inline constexpr int kCrashFrames = 128;

// The file name of crash backtraces, "backtrace" by default.
extern const char* backtrace_filename;

// Writes one backtrace as above and leaves the working directory in
// <directory>/<pid>; any failure ends the attempt quietly.
void ChangeDirAndBacktrace(int signal, const siginfo_t* info, const char* directory);
void ChangeDirAndBacktrace(int signal, const char* directory);

}  // namespace bt
}  // namespace CommonFiles
