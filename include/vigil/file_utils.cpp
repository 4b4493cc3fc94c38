#include "include/vigil/file_utils.h"

#include <cstdint>

#include "common_files/exception.h"

namespace Vigil {
namespace FileUtils {

namespace {

// Closes a descriptor without disturbing errno, which reports the failure
// that led here.
void CloseKeepingErrno(int fd) {
  int error = errno;
  ::close(fd);
  errno = error;
}

}  // namespace

int StatfsInvoker::operator()(int dir, const char* name) const {
  if (dir == AT_FDCWD) return ::statfs(name, record);
  // O_PATH opens files and folders alike without needing read permission,
  // and a name that does not exist fails here instead of reporting its
  // folder's file system.
  int fd = ::openat(dir, name, O_PATH | O_CLOEXEC);
  if (fd < 0) return -1;
  int result = ::fstatfs(fd, record);
  CloseKeepingErrno(fd);
  return result;
}

void SplitFileName(const std::string& path, std::string& folder, std::string& name) {
  const std::size_t n = path.size();
  std::size_t last_slash = n, last_letter = n, dividing_slash = n;
  for (std::size_t i = 0; i < n; ++i) {
    if (path[i] == '/') {
      last_slash = i;
    } else {
      last_letter = i;
      dividing_slash = last_slash;
    }
  }
  folder.clear();
  name.clear();
  if (n == 0) return;
  if (last_slash == n) {
    name = path;
  } else if (last_letter == n) {
    name = "/";
  } else if (dividing_slash == n) {
    name = path.substr(0, last_letter + 1);
  } else {
    folder = path.substr(0, dividing_slash + 1);
    name = path.substr(dividing_slash + 1, last_letter - dividing_slash);
  }
}

int Open(const char* path, int flags, int mode) {
  if (path == nullptr) {
    errno = ENOENT;
    return -1;
  }
  int dir = AT_FDCWD;
  const char* rest = path;
  std::string piece;
  try {
    for (;;) {
      // The piece ends before the last "/" seen once kOpenPieceLimit bytes
      // were scanned; a leading "/" ends at 1 so that the root is a piece of
      // its own. A name longer than the limit runs on to its end.
      std::size_t end = 0;
      bool slash_seen = false;
      std::size_t i = 0;
      for (;; ++i) {
        char c = rest[i];
        if (c == '\0') {
          end = i;
          break;
        }
        if (c == '/') {
          end = (i == 0) ? 1 : i;
          slash_seen = true;
        }
        if (slash_seen && i + 1 >= kOpenPieceLimit) break;
      }
      piece.assign(rest, end);
      rest += end;
      while (*rest == '/') ++rest;
      const bool last = (*rest == '\0');

      int fd = last ? ::openat(dir, piece.c_str(), flags, mode)
                    : CommonFiles::OpenSearchFolderAt(dir, piece.c_str());
      if (dir != AT_FDCWD) CloseKeepingErrno(dir);
      dir = fd;
      if (last || fd < 0) return fd;
    }
  } catch (...) {
    if (dir >= 0) ::close(dir);
    throw;
  }
}

int Access(const std::string& path, int mode) {
  return InvokeDeepNested(path, AccessInvoker{mode});
}

int Stat(const std::string& path, struct stat* record) {
  return InvokeDeepNested(path, StatInvoker{record});
}

int Statfs(const std::string& path, struct statfs* record) {
  return InvokeDeepNested(path, StatfsInvoker{record});
}

FilesystemType getFilesystemType(const struct statfs& record) {
  switch (static_cast<std::uint32_t>(record.f_type)) {
    case 0x1CD1:      // devpts
    case 0x9FA0:      // proc
    case 0x9FA2:      // usbdevfs
    case 0x19800202:  // mqueue
    case 0x62656570:  // configfs
    case 0x62656572:  // sysfs
    case 0x67596969:  // rpc_pipefs
      return SpecialFs;
    case 0x517B:      // smbfs
    case 0x564C:      // ncpfs
    case 0x6969:      // nfs
    case 0xFF534D42:  // cifs
      return NetworkFs;
    default:
      return LocalFs;
  }
}

FilesystemType getFilesystemType(const char* path) {
  std::string p = path ? path : "";
  struct statfs record {};
  if (Statfs(p, &record) != 0) CF_THROW(CommonFiles::SystemException, "Couldn't statfs() " + p, errno);
  return getFilesystemType(record);
}

}  // namespace FileUtils
}  // namespace Vigil
