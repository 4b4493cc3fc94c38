#include "spoor/file_trace_sink.h"
#include "spoor/trace_limits.h"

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
#include <utility>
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

// The one kind of file a sink writes into and removes: a regular file of
// the effective user with no other name (a hard link planted elsewhere
// would make a sink write or remove a file it never made).
bool IsOwnTraceFile(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

// The folder, or nothing when it cannot be opened now.
CommonFiles::SharedFolder FolderIfAny(TraceFolder& folder) {
  try {
    return folder.Get();
  } catch (const CommonFiles::FolderError&) {
    return nullptr;
  }
}

// Opens `name` in `folder` for writing as the file comment says (`shown`
// names it in messages); throws std::ios_base::failure.
CommonFiles::Descriptor OpenTraceFile(TraceFolder& folder, const std::string& name,
                                      const std::string& shown) {
  CommonFiles::SharedFolder opened;
  try {
    opened = folder.Get();
  } catch (const CommonFiles::FolderError& e) {
    Fail("cannot open trace file '" + shown + "'", e.Error());
  }
  // O_NONBLOCK: opening a FIFO planted under the name must not hang; it is
  // refused below like any file that is not regular.
  CommonFiles::Descriptor fd = opened->OpenFile(name, O_WRONLY | O_CREAT | O_NONBLOCK, 0640);
  if (!fd) Fail("cannot open trace file '" + shown + "'", errno);
  struct stat st {};
  int error = 0;
  if (::fstat(fd.get(), &st) != 0)
    error = errno;
  else if (!S_ISREG(st.st_mode))
    error = EINVAL;
  else if (!IsOwnTraceFile(st))
    error = EPERM;
  else if (::ftruncate(fd.get(), 0) != 0)
    error = errno;
  else if (::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0)
    error = errno;
  if (error != 0) Fail("refused trace file '" + shown + "'", error);
  return fd;
}

}  // namespace

// ---- FileTraceSink

class FileTraceSink::Impl {
 public:
  Impl(std::shared_ptr<TraceFolder> folder, std::string name, std::string shown)
      : folder(std::move(folder)), name(std::move(name)), shown(std::move(shown)) {}

  // Opens the file on the first call, then writes all of `text`.
  void PutOut(const std::string& text) REQUIRES(mutex) {
    if (failed) Fail("trace file '" + shown + "' failed earlier", EIO);
    if (!fd) {
      fd = OpenTraceFile(*folder, name, shown);
      first_line = false;
    }
    // A plain loop rather than CommonFiles::WriteAll: the file is regular
    // (checked at the open), so no write raises SIGPIPE, and a line costs
    // its one write rather than the signal mask's calls around it.
    const int out = fd.get();
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      const ssize_t n = CommonFiles::RetryEintr([&] { return ::write(out, p, left); });
      if (n <= 0) {
        failed = true;
        Fail("cannot write trace file '" + shown + "'", n < 0 ? errno : EIO);
      }
      p += n;
      left -= static_cast<std::size_t>(n);
      written += static_cast<std::uint64_t>(n);
    }
  }

  const std::shared_ptr<TraceFolder> folder;
  const std::string name;   // in the folder
  const std::string shown;  // the path, for messages
  fabric::threading::LocalMutex mutex{0};
  CommonFiles::Descriptor fd GUARDED_BY(mutex);
  bool first_line GUARDED_BY(mutex) = true;
  bool failed GUARDED_BY(mutex) = false;
  std::uint64_t written GUARDED_BY(mutex) = 0;
};

FileTraceSink::FileTraceSink(const std::string& file_name,
                             std::shared_ptr<const ITextTraceFormatter> formatter,
                             TraceLevel::Enum level)
    : TextTraceSink(std::move(formatter), level) {
  std::string name;
  std::shared_ptr<TraceFolder> folder = TraceFolder::Of(file_name, name);
  impl_ = std::make_unique<Impl>(std::move(folder), std::move(name), file_name);
}

FileTraceSink::FileTraceSink(const std::wstring& file_name,
                             std::shared_ptr<const ITextTraceFormatter> formatter,
                             TraceLevel::Enum level)
    : FileTraceSink(fabric::text::string_conv<char>(file_name), std::move(formatter), level) {}

FileTraceSink::FileTraceSink(std::shared_ptr<TraceFolder> folder, const std::string& name,
                             std::shared_ptr<const ITextTraceFormatter> formatter,
                             TraceLevel::Enum level)
    : TextTraceSink(std::move(formatter), level) {
  std::string shown = folder->PathOf(name);
  impl_ = std::make_unique<Impl>(std::move(folder), name, std::move(shown));
}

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
  return impl_->fd ? impl_->written : 0;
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
  std::string prefix;
  const std::shared_ptr<TraceFolder> folder = TraceFolder::Of(stem, prefix);
  RemoveEarlierTraceSeries(*folder, prefix, keep);
}

void RemoveEarlierTraceSeries(TraceFolder& trace_folder, const std::string& prefix, int keep) {
  const CommonFiles::SharedFolder folder = FolderIfAny(trace_folder);
  std::vector<std::string> names;
  if (!folder || !folder->Names(names)) return;
  struct Series {
    // Each file with the node looked at: only that node is removed.
    std::vector<std::pair<std::string, struct stat>> files;
    std::time_t newest = 0;
    bool runs = false;
  };
  std::map<std::string, Series> found;
  for (const std::string& name : names) {
    long pid = 0;
    const std::string key = SeriesOf(name, prefix, pid);
    if (key.empty()) continue;
    struct stat info {};
    if (!folder->Stat(name, info) || !IsOwnTraceFile(info)) continue;
    Series& series = found[key];
    series.files.emplace_back(name, info);
    series.newest = std::max(series.newest, info.st_mtime);
    series.runs = Runs(pid);
  }
  std::vector<const Series*> ended;
  for (const auto& [key, series] : found)
    if (!series.runs) ended.push_back(&series);
  const std::size_t kept = keep < 0 ? 0 : static_cast<std::size_t>(keep);
  if (ended.size() <= kept) return;
  // Newest first; of two as new, the name decides, as the names hold the
  // start time.
  std::sort(ended.begin(), ended.end(), [](const Series* a, const Series* b) {
    return a->newest != b->newest ? a->newest > b->newest
                                  : a->files.front().first > b->files.front().first;
  });
  for (std::size_t i = kept; i < ended.size(); ++i)
    for (const auto& [name, node] : ended[i]->files) (void)folder->UnlinkIf(name, node);
}

// ---- LimitedFileTraceSink

std::string detail::NumberedFileName(const std::string& base_name, int number) {
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%04d", number);
  return base_name + suffix;
}

class LimitedFileTraceSink::Impl {
 public:
  Impl(std::shared_ptr<TraceFolder> folder, std::string base_name, std::uint64_t limit_kib,
       std::shared_ptr<const ITextTraceFormatter> formatter, TraceLevel::Enum level,
       int max_files)
      : folder(std::move(folder)),
        base_name(std::move(base_name)),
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
    current = std::make_shared<FileTraceSink>(folder, name, formatter, level);
  }

  // Removes `name` from the series' folder when it is the sink's own kind
  // of file, and only the node looked at: in a shared folder a name of the
  // series may be another user's file.
  void RemoveOwnFile(const std::string& name) const {
    const CommonFiles::SharedFolder opened = FolderIfAny(*folder);
    struct stat info {};
    if (opened && opened->Stat(name, info) && IsOwnTraceFile(info))
      (void)opened->UnlinkIf(name, info);
  }

  const std::shared_ptr<TraceFolder> folder;
  const std::string base_name;  // in the folder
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
    : TextTraceSink(formatter, level) {
  std::string name;
  std::shared_ptr<TraceFolder> folder = TraceFolder::Of(base_name, name);
  impl_ = std::make_unique<Impl>(std::move(folder), std::move(name), limit_kib,
                                 std::move(formatter), level, max_files);
  fabric::threading::SWMRMutex::ScopedWriteLock lock(impl_->lock);
  impl_->CreateNewFileSink();
}

LimitedFileTraceSink::LimitedFileTraceSink(const std::wstring& base_name,
                                           std::uint64_t limit_kib,
                                           std::shared_ptr<const ITextTraceFormatter> formatter,
                                           TraceLevel::Enum level, int max_files)
    : LimitedFileTraceSink(fabric::text::string_conv<char>(base_name), limit_kib,
                           std::move(formatter), level, max_files) {}

LimitedFileTraceSink::LimitedFileTraceSink(std::shared_ptr<TraceFolder> folder,
                                           const std::string& base_name,
                                           std::uint64_t limit_kib,
                                           std::shared_ptr<const ITextTraceFormatter> formatter,
                                           TraceLevel::Enum level, int max_files)
    : TextTraceSink(formatter, level),
      impl_(std::make_unique<Impl>(std::move(folder), base_name, limit_kib, std::move(formatter),
                                   level, max_files)) {
  fabric::threading::SWMRMutex::ScopedWriteLock lock(impl_->lock);
  impl_->CreateNewFileSink();
}

LimitedFileTraceSink::~LimitedFileTraceSink() = default;

void LimitedFileTraceSink::Write(const TraceRecord& record) {
  fabric::threading::SWMRMutex::ScopedWriteLock lock(impl_->lock);
  if (impl_->current->GetFileSize() >= impl_->limit) impl_->CreateNewFileSink();
  impl_->current->Write(record);
}

void LimitedFileTraceSink::WriteLine(const std::string&) {}

std::uint64_t LimitedFileTraceSink::Limit() const { return impl_->limit; }

}  // namespace spoor
