// Crash backtraces of the supervisor's processes, written from the handler
// of a fatal signal just before it raises the signal again.
//
// File: <crash folder>/<pid>/<backtrace_filename>, mode 0600, appended to:
//   "<time> Backtrace on signal <signal> size <frames>:\n"
//   [with signal information]
//   "SIGINFO sign .. errno .. code .. PID .. UID .. status ..\n"
//   "        addr 0x.. band .. SIGVAl int .. ptr 0x..\n"
//   then one line per frame as the C library's backtrace_symbols_fd writes
//   it ("module(symbol+0xoffset) [0xaddress]").
//
// A handler may run while the process is anywhere, the allocator's lock
// held included: the crash path allocates nothing, formats its numbers by
// hand and names no path of its own. The folder is opened once, before any
// crash (OpenCrashFolder); the handler works relative to that descriptor
// with async-signal-safe calls only (mkdirat, openat, write, close, and
// backtrace, whose first call is made at opening so that the library it
// needs is loaded by then).
#pragma once

#include <signal.h>

namespace CommonFiles {
namespace bt {

inline constexpr int kCrashFrames = 128;

// The file name of crash backtraces, "backtrace" by default.
extern const char* backtrace_filename;

// Opens `path` as the crash folder of this process (and of the children it
// forks), creating it with mode 0700 when missing. A link is not followed.
// Replaces a folder opened before. Returns false when it cannot be opened;
// crashes are then not written.
bool OpenCrashFolder(const char* path);
// Closes it; crashes are no longer written.
void CloseCrashFolder();

// Async-signal-safe: appends one backtrace as above to the file of this
// process in the crash folder. Without a crash folder, or when the folder
// or the file cannot be made, nothing is written. Preserves errno.
void WriteCrashBacktrace(int signal, const siginfo_t* info);

}  // namespace bt
}  // namespace CommonFiles
