#include "spoor/file_trace_sink.h"
#include "spoor/trace_limits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ios>
#include <limits>
#include <system_error>

#include "fabric/text/string_conv.h"
#include "fabric/threading/local_mutex.h"
#include "fabric/threading/swmr_mutex.h"

namespace spoor {

namespace {

constexpr std::uint64_t kFailedSize = std::numeric_limits<std::uint64_t>::max();

[[noreturn]] void Fail(const std::string& what, int error) {
  throw std::ios_base::failure(what, std::error_code(error, std::generic_category()));
}

// Opens `name` for writing as the file comment says; throws
// std::ios_base::failure.
int OpenTraceFile(const std::string& name) {
  // O_NONBLOCK: opening a FIFO planted under the name must not hang; it is
  // refused below like any file that is not regular.
  int fd;
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0640);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail("cannot open trace file '" + name + "'", errno);
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0)
    error = errno;
  else if (!S_ISREG(st.st_mode))
    error = EINVAL;
  else if (st.st_uid != ::geteuid() || st.st_nlink > 1)  // a hard link planted elsewhere
    error = EPERM;
  else if (::ftruncate(fd, 0) != 0)
    error = errno;
  else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    error = errno;
  if (error != 0) {
    ::close(fd);
    Fail("refused trace file '" + name + "'", error);
  }
  return fd;
}

}  // namespace

// ---- FileTraceSink

class FileTraceSink::Impl {
 public:
  explicit Impl(std::string name) : name(std::move(name)) {}
  ~Impl() {
    if (fd >= 0) ::close(fd);
  }

  // Opens the file on the first call, then writes all of `text`.
  void PutOut(const std::string& text) {
    if (failed) Fail("trace file '" + name + "' failed earlier", EIO);
    if (fd < 0) {
      fd = OpenTraceFile(name);
      first_line = false;
    }
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      const ssize_t n = ::write(fd, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        failed = true;
        Fail("cannot write trace file '" + name + "'", errno);
      }
      p += n;
      left -= static_cast<std::size_t>(n);
      written += static_cast<std::uint64_t>(n);
    }
  }

  const std::string name;
  fabric::threading::LocalMutex mutex{0};
  int fd = -1;              // guarded by `mutex`
  bool first_line = true;   // guarded by `mutex`
  bool failed = false;      // guarded by `mutex`
  std::uint64_t written = 0;  // guarded by `mutex`
};

FileTraceSink::FileTraceSink(const std::string& file_name,
                             std::shared_ptr<const ITextTraceFormatter> formatter,
                             TraceLevel::Enum level)
    : TextTraceSink(std::move(formatter), level), impl_(std::make_unique<Impl>(file_name)) {}

FileTraceSink::FileTraceSink(const std::wstring& file_name,
                             std::shared_ptr<const ITextTraceFormatter> formatter,
                             TraceLevel::Enum level)
    : FileTraceSink(fabric::text::string_conv<char>(file_name), std::move(formatter), level) {}

FileTraceSink::~FileTraceSink() {
  if (impl_->first_line) return;
  try {
    impl_->PutOut(GetFooter());
  } catch (...) {
    // The file is closed all the same; a destructor has nowhere to report.
  }
}

void FileTraceSink::WriteLine(const std::string& line) {
  fabric::threading::LocalMutex::ScopedLock lock(impl_->mutex);
  if (impl_->first_line) impl_->PutOut(GetHeader());
  impl_->PutOut(line);
}

std::uint64_t FileTraceSink::GetFileSize() const {
  fabric::threading::LocalMutex::ScopedLock lock(impl_->mutex);
  if (impl_->failed) return kFailedSize;
  return impl_->fd >= 0 ? impl_->written : 0;
}

// ---- LimitedFileTraceSink

std::string detail::NumberedFileName(const std::string& base_name, int number) {
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%04d", number);
  return base_name + suffix;
}

class LimitedFileTraceSink::Impl {
 public:
  Impl(std::string base_name, std::uint64_t limit_kib,
       std::shared_ptr<const ITextTraceFormatter> formatter, TraceLevel::Enum level,
       int max_files)
      : base_name(std::move(base_name)),
        formatter(std::move(formatter)),
        level(level),
        limit(limit_kib > kFailedSize / 1024 ? kFailedSize : limit_kib * 1024),
        max_files(max_files < 1 ? 1 : max_files) {}

  // Starts the next file; the previous sink, held by nobody else, goes here
  // and writes its footer.
  void CreateNewFileSink() {
    const std::string name = detail::NumberedFileName(base_name, counter);
    if (counter >= max_files)
      RemoveOwnFile(detail::NumberedFileName(base_name, counter - max_files));
    ++counter;
    current = std::make_shared<FileTraceSink>(name, formatter, level);
  }

  // Removes `name` when it is a regular file of this process's user: in a
  // shared folder a name of the series may be another user's file.
  static void RemoveOwnFile(const std::string& name) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
      ::unlink(name.c_str());
  }

  const std::string base_name;
  const std::shared_ptr<const ITextTraceFormatter> formatter;
  const TraceLevel::Enum level;
  const std::uint64_t limit;
  const int max_files;
  fabric::threading::SWMRMutex lock;     // only ever taken exclusively
  std::shared_ptr<FileTraceSink> current;  // guarded by `lock`; never empty
  int counter = 0;                         // guarded by `lock`
};

LimitedFileTraceSink::LimitedFileTraceSink(const std::string& base_name, std::uint64_t limit_kib,
                                           std::shared_ptr<const ITextTraceFormatter> formatter,
                                           TraceLevel::Enum level, int max_files)
    : TextTraceSink(formatter, level),
      impl_(std::make_unique<Impl>(base_name, limit_kib, formatter, level, max_files)) {
  fabric::threading::SWMRMutex::ScopedWriteLock lock(impl_->lock);
  impl_->CreateNewFileSink();
}

LimitedFileTraceSink::LimitedFileTraceSink(const std::wstring& base_name,
                                           std::uint64_t limit_kib,
                                           std::shared_ptr<const ITextTraceFormatter> formatter,
                                           TraceLevel::Enum level, int max_files)
    : LimitedFileTraceSink(fabric::text::string_conv<char>(base_name), limit_kib,
                           std::move(formatter), level, max_files) {}

LimitedFileTraceSink::~LimitedFileTraceSink() = default;

void LimitedFileTraceSink::Write(const TraceRecord& record) {
  fabric::threading::SWMRMutex::ScopedWriteLock lock(impl_->lock);
  if (impl_->current->GetFileSize() >= impl_->limit) impl_->CreateNewFileSink();
  impl_->current->Write(record);
}

void LimitedFileTraceSink::WriteLine(const std::string&) {}

std::uint64_t LimitedFileTraceSink::Limit() const { return impl_->limit; }

}  // namespace spoor
