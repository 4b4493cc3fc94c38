#include "supervisor/src/supervisor/process/pid_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <string>

#include "common_files/exception.h"

namespace Loom {
namespace Supervisor {

namespace {

// More bytes than any pid has digits; the rest of the file is not looked at.
constexpr std::size_t kPidReadLimit = 100;

}  // namespace

int ParsePid(const char* text, std::size_t size) {
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (; digits < size && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
    value = value * 10 + (text[digits] - '0');
    if (value > INT_MAX) return -1;  // before it can overflow
  }
  if (digits == 0 || value == 0) return -1;
  return static_cast<int>(value);
}

PidFile::PidFile(const std::string& path) : PidFile(path, Missing::Make) {}

std::shared_ptr<PidFile> PidFile::OpenExisting(const std::string& path) {
  std::shared_ptr<PidFile> file(new PidFile(path, Missing::Leave));
  if (!file->fd_) return nullptr;
  return file;
}

PidFile::PidFile(const std::string& path, Missing missing) : path_(path) {
  std::string folder;
  if (!CommonFiles::SplitPath(path, folder, entry_.name))
    CF_THROW(CommonFiles::Exception, path + " : " + CommonFiles::Util::GetErrnoMsg(EINVAL));
  // Whoever names the path this way (the control tool) resolves it once, as
  // its own user, never through a link someone else can change: root would
  // make the file wherever the link points.
  try {
    entry_.folder = std::make_shared<const CommonFiles::Folder>(CommonFiles::Folder::Open(folder));
  } catch (const CommonFiles::FolderError& e) {
    if (e.Refused()) CF_THROW(CommonFiles::Exception, path + " : " + e.Description());
    // No folder on the way holds no pid file either (a boot that laid out
    // no run folder).
    if (missing == Missing::Leave && e.Error() == ENOENT) return;
    CF_THROW(CommonFiles::Exception, path + " : " + CommonFiles::Util::GetErrnoMsg(e.Error()));
  }
  Open(missing);
}

PidFile::PidFile(const FolderEntry& entry)
    : path_(entry.folder->path() + "/" + entry.name), entry_(entry) {
  Open(Missing::Make);
}

void PidFile::Open(Missing missing) {
  fd_ = entry_.folder->OpenFile(entry_.name, O_RDWR | (missing == Missing::Make ? O_CREAT : 0),
                                0640);
  if (!fd_ && missing == Missing::Leave && errno == ENOENT) return;
  if (!fd_) CF_THROW(CommonFiles::Exception, path_ + " : " + CommonFiles::Util::GetErrnoMsg(errno));
  struct stat info {};
  int error = 0;
  if (::fstat(fd_.get(), &info) != 0)
    error = errno;
  else if (!S_ISREG(info.st_mode) || info.st_nlink != 1)
    error = EINVAL;  // a second name may be a file of root's elsewhere
  if (error != 0) {
    fd_.reset();
    CF_THROW(CommonFiles::Exception, path_ + " : " + CommonFiles::Util::GetErrnoMsg(error));
  }
}

bool PidFile::Remove() const { return entry_.folder->Unlink(entry_.name); }

PidFile::~PidFile() = default;

void PidFile::WritePid(pid_t pid) {
  char text[32];
  const int length = ::snprintf(text, sizeof text, "%d", static_cast<int>(pid));
  if (::ftruncate(fd_.get(), 0) != 0 ||
      ::pwrite(fd_.get(), text, static_cast<std::size_t>(length), 0) != length)
    CF_THROW(CommonFiles::SystemException, "Cannot write pid file " + path_);
}

int PidFile::GetPid() const {
  char text[kPidReadLimit];
  ssize_t got;
  do {
    got = ::pread(fd_.get(), text, sizeof text, 0);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return -1;
  return ParsePid(text, static_cast<std::size_t>(got));
}

PidLocker::PidLocker(PidFileP file) : file_(std::move(file)) {
  int result;
  do {
    result = ::flock(file_->GetHandle(), LOCK_EX);
  } while (result != 0 && errno == EINTR);
  if (result != 0)
    CF_THROW(CommonFiles::SystemException, "Cannot lock " + file_->GetFileName());
}

PidLocker::~PidLocker() { (void)::flock(file_->GetHandle(), LOCK_UN); }

std::string ExecutableOf(pid_t pid) {
  char target[PATH_MAX];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return std::string();
  std::string path(target, static_cast<std::size_t>(n));
  static const std::string kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() &&
      path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
    path.resize(path.size() - kDeleted.size());
  return path;
}

}  // namespace Supervisor
}  // namespace Loom
