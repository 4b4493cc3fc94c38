#include "supervisor/src/supervisor/process/pid_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <cstdint>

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

PidFile::PidFile(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
  if (fd_ < 0)
    CF_THROW(CommonFiles::Exception, path + " : " + CommonFiles::Util::GetErrnoMsg(errno));
}

PidFile::~PidFile() {
  if (fd_ >= 0) ::close(fd_);
}

void PidFile::WritePid(pid_t pid) {
  char text[32];
  const int length = ::snprintf(text, sizeof text, "%d", static_cast<int>(pid));
  if (::ftruncate(fd_, 0) != 0 ||
      ::pwrite(fd_, text, static_cast<std::size_t>(length), 0) != length)
    CF_THROW(CommonFiles::SystemException, "Cannot write pid file " + path_);
}

int PidFile::GetPid() const {
  char text[kPidReadLimit];
  ssize_t got;
  do {
    got = ::pread(fd_, text, sizeof text, 0);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return -1;
  return ParsePid(text, static_cast<std::size_t>(got));
}

PidLocker::PidLocker(PidFileP file) : file_(std::move(file)) {
  (void)::flock(file_->GetHandle(), LOCK_EX);
}

PidLocker::~PidLocker() { (void)::flock(file_->GetHandle(), LOCK_UN); }

}  // namespace Supervisor
}  // namespace Loom
