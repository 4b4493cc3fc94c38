// The service's pid file: the decimal process id of the small watchdog, with
// no line end, and the advisory lock (flock) that keeps the control tool and
// a starting service from racing each other.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "supervisor/src/supervisor/process/service_folder.h"

namespace Loom {
namespace Supervisor {

class PidFile {
 public:
  // Opens the file read-write, creating it with mode 0640 (close-on-exec).
  // A symbolic link is not followed and anything but a regular file with one
  // name is refused (root writes this file: a link planted in its folder
  // would have it write elsewhere). Throws CommonFiles::Exception "<path> :
  // <system's error text>". This form opens the path's folder itself
  // (CommonFiles::Folder::Open): through a link on the way only when nobody
  // but root and this user can change it, else "<path> : <link> is a link
  // that <who> can change".
  explicit PidFile(const std::string& path);
  // The same in a folder opened before (the service's, opened once).
  explicit PidFile(const FolderEntry& entry);
  // The file at `path` as PidFile(path) opens it, but only when it is there:
  // never made, and null when its folder holds no such name or is missing
  // itself. Throws what PidFile(path) throws for everything else (a folder
  // refused, a link, anything but a regular file).
  static std::shared_ptr<PidFile> OpenExisting(const std::string& path);
  ~PidFile();
  PidFile(const PidFile&) = delete;
  PidFile& operator=(const PidFile&) = delete;

  // Replaces the whole content with `pid` in decimal ("%d"), no line end.
  // Throws CommonFiles::SystemException when the file cannot be written.
  void WritePid(pid_t pid);

  // The process id at the start of the file: the leading run of decimal
  // digits (of at most the first 100 bytes). -1 when the file is empty or
  // unreadable, when there is no leading digit, and when the number is 0 or
  // above INT_MAX: such a value names no single process, and signalling it
  // would reach a whole process group.
  int GetPid() const;

  // Removes the file's name from the folder opened with it, whatever that
  // folder's path names now. False (errno set) when it cannot.
  bool Remove() const;

  const std::string& GetFileName() const { return path_; }
  int GetHandle() const { return fd_.get(); }
  const FolderEntry& GetEntry() const { return entry_; }

 private:
  // Whether a missing file is made (mode 0640) or left missing (the
  // descriptor then stays empty).
  enum class Missing { Make, Leave };
  PidFile(const std::string& path, Missing missing);
  void Open(Missing missing);

  std::string path_;
  FolderEntry entry_;
  CommonFiles::Descriptor fd_;
};

typedef std::shared_ptr<PidFile> PidFileP;

// An exclusive flock on a pid file for the object's lifetime. Waits while
// another open file holds the lock (a wait cut short by a signal waits on).
class PidLocker {
 public:
  // Throws CommonFiles::SystemException "Cannot lock <path>" when the lock
  // cannot be taken: going on without it would race the other holder.
  explicit PidLocker(PidFileP file);
  ~PidLocker();
  PidLocker(const PidLocker&) = delete;
  PidLocker& operator=(const PidLocker&) = delete;

 private:
  PidFileP file_;
};

// The leading-digits rule of PidFile::GetPid over `size` bytes of `text`.
int ParsePid(const char* text, std::size_t size);

// The program file process `pid` runs (/proc/<pid>/exe), without the
// " (deleted)" the kernel adds once the file was replaced; empty when it
// cannot be read (no such process, or not ours to look at).
std::string ExecutableOf(pid_t pid);

}  // namespace Supervisor
}  // namespace Loom
