#include "admin_tools/console_plugin/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

bool DescriptorBuffer::Drain() {
  const char* next = pbase();
  while (next < pptr()) {
    const ssize_t n = ::write(fd_, next, static_cast<std::size_t>(pptr() - next));
    if (n > 0) {
      next += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  setp(buffer_, buffer_ + sizeof buffer_);
  return true;
}

int OpenTargetFolder(const std::string& path, std::string& name) {
  const std::filesystem::path target(path);
  name = target.filename().string();
  if (name.empty() || name == "." || name == "..") {
    errno = EINVAL;
    return -1;
  }
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int OpenFollowedFile(const std::string& path, unsigned mode) {
  std::string name;
  const int folder = OpenTargetFolder(path, name);
  if (folder < 0) return -1;
  // Not O_TRUNC: what is there is emptied only once it is known to be ours
  // to write. O_NONBLOCK keeps a FIFO without a reader from holding the run.
  int fd = -1;
  do {
    fd = ::openat(folder, name.c_str(),
                  O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
                  static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  int error = errno;
  struct stat file {}, where {};
  if (fd >= 0 && (::fstat(fd, &file) != 0 || ::fstat(folder, &where) != 0)) {
    error = errno;
  } else if (fd >= 0) {
    error = 0;
    if (S_ISFIFO(file.st_mode) || S_ISSOCK(file.st_mode)) {
      error = EINVAL;
    } else if (S_ISREG(file.st_mode)) {
      if (file.st_nlink > 1)
        error = EMLINK;
      else if ((where.st_mode & S_ISVTX) != 0 && file.st_uid != ::geteuid() &&
               file.st_uid != where.st_uid)
        error = EPERM;
      else if (::ftruncate(fd, 0) != 0)
        error = errno;
    }
    const int flags = error == 0 ? ::fcntl(fd, F_GETFL) : -1;
    if (error == 0 && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) error = errno;
  }
  ::close(folder);
  if (error != 0) {
    if (fd >= 0) ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}
