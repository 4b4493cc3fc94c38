#include "spoor/file_trace_sink.h"
#include "spoor/trace_limits.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ios>
#include <limits>
#include <map>
#include <system_error>
#include <vector>

#include "common_files/folder.h"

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
  void PutOut(const std::string& text) REQUIRES(mutex) {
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
  int fd GUARDED_BY(mutex) = -1;
  bool first_line GUARDED_BY(mutex) = true;
  bool failed GUARDED_BY(mutex) = false;
  std::uint64_t written GUARDED_BY(mutex) = 0;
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

// ---- Earlier series

namespace {

// Skips at least `min` and at most `max` decimal digits at `at`; false when
// fewer are there.
bool SkipDigits(const std::string& text, std::size_t& at, std::size_t min, std::size_t max) {
  std::size_t n = 0;
  while (at + n < text.size() && n < max && text[at + n] >= '0' && text[at + n] <= '9') ++n;
  at += n;
  return n >= min;
}

// The series a file name of `prefix` belongs to ("<prefix>_<date>_<time>_<pid>.log",
// and its process id), or an empty key for any other name.
std::string SeriesOf(const std::string& name, const std::string& prefix, long& pid) {
  if (name.compare(0, prefix.size(), prefix) != 0) return {};
  std::size_t at = prefix.size();
  if (at >= name.size() || name[at++] != '_' || !SkipDigits(name, at, 8, 8)) return {};
  if (at >= name.size() || name[at++] != '_' || !SkipDigits(name, at, 7, 9)) return {};
  if (at >= name.size() || name[at++] != '_') return {};
  const std::size_t pid_at = at;
  if (!SkipDigits(name, at, 1, 10) || name.compare(at, 4, ".log") != 0) return {};
  pid = std::strtol(name.c_str() + pid_at, nullptr, 10);
  at += 4;
  const std::size_t key_end = at;
  if (at < name.size() && (name[at++] != '.' || !SkipDigits(name, at, 1, 10) || at != name.size()))
    return {};
  return name.substr(0, key_end);
}

bool Runs(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

}  // namespace

void RemoveEarlierTraceSeries(const std::string& stem, int keep) {
  std::string folder_path, prefix;
  CommonFiles::SplitPath(stem, folder_path, prefix);
  CommonFiles::Folder folder;
  try {
    folder = CommonFiles::Folder::Open(folder_path);
  } catch (const CommonFiles::FolderError&) {
    return;
  }
  const int listing_fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return;
  DIR* listing = ::fdopendir(listing_fd);
  if (!listing) {
    ::close(listing_fd);
    return;
  }
  struct Series {
    std::vector<std::string> files;
    std::time_t newest = 0;
    bool runs = false;
  };
  std::map<std::string, Series> found;
  const uid_t me = ::geteuid();
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    long pid = 0;
    const std::string key = SeriesOf(name, prefix, pid);
    if (key.empty()) continue;
    struct stat info {};
    if (!folder.Stat(name, info) || !S_ISREG(info.st_mode) || info.st_uid != me ||
        info.st_nlink != 1)
      continue;
    Series& series = found[key];
    series.files.push_back(name);
    series.newest = std::max(series.newest, info.st_mtime);
    series.runs = Runs(pid);
  }
  ::closedir(listing);
  std::vector<const Series*> ended;
  for (const auto& [key, series] : found)
    if (!series.runs) ended.push_back(&series);
  const std::size_t kept = keep < 0 ? 0 : static_cast<std::size_t>(keep);
  if (ended.size() <= kept) return;
  // Newest first; of two as new, the name decides, as the names hold the
  // start time.
  std::sort(ended.begin(), ended.end(), [](const Series* a, const Series* b) {
    return a->newest != b->newest ? a->newest > b->newest : a->files.front() > b->files.front();
  });
  for (std::size_t i = kept; i < ended.size(); ++i)
    for (const std::string& name : ended[i]->files) (void)folder.Unlink(name);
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
  void CreateNewFileSink() REQUIRES(lock) {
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
  std::shared_ptr<FileTraceSink> current GUARDED_BY(lock);  // never empty
  int counter GUARDED_BY(lock) = 0;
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
