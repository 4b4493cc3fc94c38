/*
 * Appends trace lines to a log file that is rolled over by size, and prints them to standard error
 * as well. Open and Keep call each other: Open measures the file and asks Keep for room, and Keep
 * may rename a full file and call Open for a fresh one. Either can leave file_ empty, so Write
 * tests it before and after Keep.
 */
#include "standins/product_trace.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "common_files/exception.h"
#include "spoor/trace_formatter.h"
#include "spoor/trace_record.h"

namespace Standins {

namespace {

constexpr const char* kOldTraceFile = "standin.log.old";

}  // namespace

ProductTrace::ProductTrace(const std::string& folder) {
  CommonFiles::MutexLock lock(mutex_);
  try {
    folder_ = CommonFiles::Folder::Open(folder);
  } catch (const CommonFiles::FolderError& e) {
    std::fprintf(stderr, "stand-in product: no trace file: %s\n", e.Description());
    return;
  }
  path_ = folder_.PathOf(kTraceFile);
  Open();
}

void ProductTrace::Open() const {
  file_ = folder_.OpenFile(kTraceFile, O_WRONLY | O_APPEND | O_CREAT, 0600);
  struct stat info {};
  if (!file_ || ::fstat(file_.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fprintf(stderr, "stand-in product: no trace file %s: %s\n", path_.c_str(),
                 CommonFiles::Util::GetErrnoMsg(errno).c_str());
    file_.reset();
    return;
  }
  size_ = info.st_size;
  reserved_ = size_;
  Keep(0);
}

void ProductTrace::Keep(long long more) const {
  // The coming line is counted in: at size_ 4194300, 100 more bytes make 4194400, over 4194304, so
  // the file is renamed first. If the rename fails, lines go on into the same file.
  if (size_ + more > kTraceLimit && folder_.Rename(kTraceFile, kOldTraceFile)) {
    Open();
    if (!file_) return;
  }
  // Room is renewed when about half of it is used, not for each line. With 262144 bytes reserved
  // and 131000 used, a line of 100 wants 131172 ahead but finds 131144, so reserved_ becomes
  // 393244.
  if (reserved_ - size_ >= more + kTraceRoom / 2) return;
  // Allocated past the end without growing the file: appends fill it even
  // when the disk has no free block left. Where that cannot be had (a full
  // disk already, a file system without it), the file takes what it gets.
  if (::fallocate(file_.get(), FALLOC_FL_KEEP_SIZE, size_, more + kTraceRoom) == 0)
    reserved_ = size_ + more + kTraceRoom;
}

void ProductTrace::Write(bool error, const std::string& text) const {
  const spoor::TraceRecord record("standin", text,
                                  error ? spoor::TraceLevel::Error : spoor::TraceLevel::Warning,
                                  static_cast<unsigned long>(::getpid()),
                                  static_cast<unsigned long>(::pthread_self()));
  const std::string line = spoor::TabSeparatedTextTraceFormatter().FormatRecord(record);
  std::fprintf(stderr, "stand-in product: %s\n", text.c_str());
  CommonFiles::MutexLock lock(mutex_);
  if (!file_) return;
  Keep(static_cast<long long>(line.size()));
  if (!file_) return;
  if (CommonFiles::WriteAll(file_.get(), line.data(), line.size())) size_ += static_cast<long long>(line.size());
}

}  // namespace Standins
