// The stand-in product's trace: the lines that tell what went wrong inside it
// (a count or an event it could not keep, a run that failed), for whoever
// reads later what the product did while nobody watched: once the product is
// detached, its standard error is /dev/null. Each line goes to standard
// error and, when the product has a trace folder, to "standin.log" there, in
// the tab-separated trace layout (spoor/trace_formatter.h:
// time, pid, thread, level, [standin], message).
//
// The file is opened once and keeps room allocated ahead of what it holds
// (kTraceRoom, allocated without growing the file), so the lines that tell
// of a full disk still fit on that disk. Once the file has grown past
// kTraceLimit it becomes "standin.log.old" (replacing the one before) and a
// new one is begun. Lines come whole from any thread.
#pragma once

#include <memory>
#include <string>

#include "common_files/folder.h"
#include "common_files/mutex.h"

namespace Standins {

inline constexpr const char* kTraceFile = "standin.log";
inline constexpr long long kTraceRoom = 256 * 1024;
inline constexpr long long kTraceLimit = 4 * 1024 * 1024;

class ProductTrace {
 public:
  // Standard error only.
  ProductTrace() = default;
  // Also into `folder`/standin.log (appended to). A folder or file that
  // cannot be opened leaves standard error only, which says so.
  explicit ProductTrace(const std::string& folder);

  // One line of level "error" or "warning"; line breaks in `text` are
  // written as \n.
  void Error(const std::string& text) const { Write(true, text); }
  void Warning(const std::string& text) const { Write(false, text); }

  // The trace file's path; empty when there is none.
  const std::string& Path() const { return path_; }

 private:
  void Write(bool error, const std::string& text) const EXCLUDES(mutex_);
  void Open() const REQUIRES(mutex_);
  // Rolls the file over when it is past the limit, and keeps room ahead.
  void Keep(long long more) const REQUIRES(mutex_);

  std::string path_;
  mutable CommonFiles::Mutex mutex_;
  CommonFiles::Folder folder_ GUARDED_BY(mutex_);
  mutable CommonFiles::Descriptor file_ GUARDED_BY(mutex_);
  mutable long long size_ GUARDED_BY(mutex_) = 0;      // bytes in the file
  mutable long long reserved_ GUARDED_BY(mutex_) = 0;  // allocated up to here
};

}  // namespace Standins
