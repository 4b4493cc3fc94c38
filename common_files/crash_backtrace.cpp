#include "common_files/crash_backtrace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common_files/exception.h"

namespace CommonFiles {
namespace bt {

const char* backtrace_filename = "backtrace";

namespace {

// Appends to buffer[used..size), cut at the end; returns the new length.
int Append(char* buffer, int used, int size, const char* format, ...) {
  if (used >= size - 1) return used;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer + used, static_cast<size_t>(size - used), format, args);
  va_end(args);
  if (n < 0) return used;
  return used + n < size - 1 ? used + n : size - 1;
}

// Demangled names longer than this get no second line.
constexpr std::size_t kDemangledSize = 2048;

bool EnterFolder(const char* name) {
  if (::mkdir(name, 0700) != 0 && errno != EEXIST) return false;
  return ::chdir(name) == 0;
}

}  // namespace

}  // namespace bt

int bt::Backtrace::GetBacktraceSymbols(void* const* frames, int count, char* buffer, int size) {
  if (size <= 0) return 0;
  buffer[0] = '\0';
  int used = 0;
  for (int i = 0; i < count && used < size - 1; ++i) {
    // The whole address: the 8 digits are a minimum, not a cut.
    const auto address = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(frames[i]));
    Dl_info info{};
    if (::dladdr(frames[i], &info) == 0) {
      used = Append(buffer, used, size, "[0x%08lx] unknown\n", address);
      continue;
    }
    const char* module = info.dli_fname ? info.dli_fname : "";
    const char* symbol = info.dli_sname ? info.dli_sname : "";
    used = Append(buffer, used, size, "[0x%08lx] in %20s %s\n", address, module, symbol);
    if (!info.dli_sname) continue;
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    if (status == 0 && demangled && std::strlen(demangled) < kDemangledSize)
      used = Append(buffer, used, size, "                                     %s\n", demangled);
    std::free(demangled);
  }
  return used;
}

namespace bt {

void ChangeDirAndBacktrace(int signal, const siginfo_t* info, const char* directory) {
  if (!EnterFolder(directory)) return;
  char pid[20];
  std::snprintf(pid, sizeof pid, "%i", static_cast<int>(::getpid()));
  if (!EnterFolder(pid)) return;

  void* frames[kCrashFrames];
  const int count = Backtrace::GetBacktrace(frames, kCrashFrames);
  char text[kCrashTextSize];
  int used = Append(text, 0, kCrashTextSize, "%u Backtrace on signal %u size %u:\n",
                    static_cast<unsigned>(std::time(nullptr)), static_cast<unsigned>(signal),
                    static_cast<unsigned>(count));
  if (info) {
    used = Append(text, used, kCrashTextSize,
                  "SIGINFO sign %i errno %i code %i PID %u UID %u status %i\n"
                  "        addr %p band %li SIGVAl int %i ptr %p\n",
                  info->si_signo, info->si_errno, info->si_code,
                  static_cast<unsigned>(info->si_pid), static_cast<unsigned>(info->si_uid),
                  info->si_status, info->si_addr, static_cast<long>(info->si_band),
                  info->si_value.sival_int, info->si_value.sival_ptr);
  }
  used += Backtrace::GetBacktraceSymbols(frames, count, text + used, kCrashTextSize - used);

  const int fd = ::open(backtrace_filename, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                        0600);
  if (fd < 0) return;
  const ssize_t ignored = ::write(fd, text, static_cast<size_t>(used));
  (void)ignored;
  ::close(fd);
}

void ChangeDirAndBacktrace(int signal, const char* directory) {
  ChangeDirAndBacktrace(signal, nullptr, directory);
}

}  // namespace bt
}  // namespace CommonFiles
