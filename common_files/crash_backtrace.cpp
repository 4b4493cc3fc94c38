#include "common_files/crash_backtrace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common_files/exception.h"
#include "common_files/folder.h"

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

}  // namespace

}  // namespace bt

// Not for signal handlers: dladdr, the demangler and the format functions
// may allocate. The crash path writes its frames with backtrace_symbols_fd.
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

namespace {

// The crash folder's descriptor, -1 when there is none. Read by the handler.
std::atomic<int> g_crash_folder{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read in signal handlers");

// Text built on the stack with async-signal-safe code only: no format
// function of the C library (they may allocate or take locks), no locale.
class CrashText {
 public:
  CrashText& Text(const char* text) {
    while (*text && used_ < sizeof buffer_) buffer_[used_++] = *text++;
    return *this;
  }
  CrashText& Unsigned(unsigned long long value) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0 && used_ < sizeof buffer_) buffer_[used_++] = digits[--n];
    return *this;
  }
  CrashText& Signed(long long value) {
    if (value < 0) {
      Text("-");
      // Negated in unsigned arithmetic: the most negative value has no
      // positive twin.
      return Unsigned(0ULL - static_cast<unsigned long long>(value));
    }
    return Unsigned(static_cast<unsigned long long>(value));
  }
  CrashText& Pointer(const void* pointer) {
    static const char kHex[] = "0123456789abcdef";
    auto value = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer));
    char digits[20];
    int n = 0;
    do {
      digits[n++] = kHex[value & 0xf];
      value >>= 4;
    } while (value != 0);
    Text("0x");
    while (n > 0 && used_ < sizeof buffer_) buffer_[used_++] = digits[--n];
    return *this;
  }
  // The text so far as a string (its last byte gives way to the end mark
  // when the buffer is full).
  const char* Terminated() {
    buffer_[used_ < sizeof buffer_ ? used_ : sizeof buffer_ - 1] = '\0';
    return buffer_;
  }
  void WriteTo(int fd) const {
    std::size_t done = 0;
    while (done < used_) {
      const ssize_t n = ::write(fd, buffer_ + done, used_ - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        return;
      }
    }
  }

 private:
  char buffer_[512];
  std::size_t used_ = 0;
};

}  // namespace

bool OpenCrashFolder(const char* path) {
  // By the caller's path: the supervisor names it through its run folder's
  // descriptor (Folder::Through); the handler writes only through `fd`.
  if (::mkdir(path, 0700) != 0 && errno != EEXIST) return false;
  const int fd = OpenFolderAt(AT_FDCWD, path);
  if (fd < 0) return false;
  // The first backtrace() loads the unwinder: that must not happen inside a
  // handler.
  void* frames[1];
  (void)Backtrace::GetBacktrace(frames, 1);
  const int old = g_crash_folder.exchange(fd);
  if (old >= 0) ::close(old);
  return true;
}

void CloseCrashFolder() {
  const int old = g_crash_folder.exchange(-1);
  if (old >= 0) ::close(old);
}

void WriteCrashBacktrace(int signal, const siginfo_t* info) {
  const int saved_errno = errno;
  const int folder = g_crash_folder.load();
  if (folder < 0) return;

  CrashText pid;
  pid.Unsigned(static_cast<unsigned long long>(::getpid()));
  const char* name = pid.Terminated();
  if (::mkdirat(folder, name, 0700) != 0 && errno != EEXIST) {
    errno = saved_errno;
    return;
  }
  const int own = OpenFolderAt(folder, name);
  if (own < 0) {
    errno = saved_errno;
    return;
  }
  const int fd = ::openat(own, backtrace_filename,
                          O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  ::close(own);
  if (fd < 0) {
    errno = saved_errno;
    return;
  }

  void* frames[kCrashFrames];
  const int count = ::backtrace(frames, kCrashFrames);
  CrashText header;
  header.Unsigned(static_cast<unsigned long long>(::time(nullptr)))
      .Text(" Backtrace on signal ")
      .Unsigned(static_cast<unsigned>(signal))
      .Text(" size ")
      .Unsigned(static_cast<unsigned>(count > 0 ? count : 0))
      .Text(":\n");
  if (info) {
    header.Text("SIGINFO sign ")
        .Signed(info->si_signo)
        .Text(" errno ")
        .Signed(info->si_errno)
        .Text(" code ")
        .Signed(info->si_code)
        .Text(" PID ")
        .Unsigned(static_cast<unsigned>(info->si_pid))
        .Text(" UID ")
        .Unsigned(static_cast<unsigned>(info->si_uid))
        .Text(" status ")
        .Signed(info->si_status)
        .Text("\n        addr ")
        .Pointer(info->si_addr)
        .Text(" band ")
        .Signed(static_cast<long>(info->si_band))
        .Text(" SIGVAl int ")
        .Signed(info->si_value.sival_int)
        .Text(" ptr ")
        .Pointer(info->si_value.sival_ptr)
        .Text("\n");
  }
  header.WriteTo(fd);
  // Writes each frame's line straight to the descriptor, without allocating.
  if (count > 0) ::backtrace_symbols_fd(frames, count, fd);
  ::close(fd);
  errno = saved_errno;
}

}  // namespace bt
}  // namespace CommonFiles
