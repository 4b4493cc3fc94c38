// File-system helpers that also work on paths longer than the kernel's path
// limit, by walking them directory by directory with the *at calls.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "common_files/folder.h"

namespace Vigil {
namespace FileUtils {

// A path whose length plus its terminating NUL exceeds this many bytes is
// long and is reached through its folder's descriptor.
inline constexpr std::size_t kShortPathLimit = 4095;
// Open descends through a long path in pieces of at most this many bytes.
inline constexpr std::size_t kOpenPieceLimit = 4096;

enum FilesystemType {
  SpecialFs = 0,  // virtual or kernel-internal (proc, sysfs, devpts, ...)
  LocalFs = 1,    // every other file system
  NetworkFs = 2,  // nfs, cifs, smbfs, ncpfs
};

// Invokers: called with a directory descriptor (or AT_FDCWD) and a name
// relative to it; return the C call's result (0, or -1 with errno).
struct AccessInvoker {
  int mode;
  int operator()(int dir, const char* name) const { return ::faccessat(dir, name, mode, 0); }
};

struct StatInvoker {
  struct stat* record;  // follows symbolic links
  int operator()(int dir, const char* name) const { return ::fstatat(dir, name, record, 0); }
};

struct StatfsInvoker {
  struct statfs* record;
  int operator()(int dir, const char* name) const;
};

// Splits a path into its folder (ending with "/", or empty) and its last name
// without trailing slashes: "/a/b/c/" gives "/a/b/" and "c", "c//" gives ""
// and "c", "///" gives "" and "/".
void SplitFileName(const std::string& path, std::string& folder, std::string& name);

// Opens a path of any length by descending through it in pieces below the
// path limit; the last piece gets `flags` and `mode`, the folders on the way
// are opened as O_PATH directories (search permission is enough). Returns
// the descriptor, or -1 with errno (ENOENT for a null path).
int Open(const char* path, int flags, int mode);

// Calls the invoker for the whole path when it is short, else for the last
// name relative to an opened descriptor of its folder. Returns the invoker's
// result, or -1 with the errno of opening the folder.
template <class Invoker>
int InvokeDeepNested(const std::string& path, Invoker invoker) {
  if (path.size() + 1 <= kShortPathLimit) return invoker(AT_FDCWD, path.c_str());
  std::string folder, name;
  SplitFileName(path, folder, name);
  if (folder.empty()) return invoker(AT_FDCWD, name.c_str());
  // O_PATH: like the kernel's own walk, only search permission is needed.
  int dir = Open(folder.c_str(), CommonFiles::kSearchFolderFlags, 0);
  if (dir < 0) return -1;
  int result = invoker(dir, name.c_str());
  int error = errno;
  ::close(dir);
  errno = error;
  return result;
}

// access, stat and statfs for paths of any length: 0, or -1 with errno.
int Access(const std::string& path, int mode);
int Stat(const std::string& path, struct stat* record);
int Statfs(const std::string& path, struct statfs* record);

// Classifies a file system by the type field of its statfs record.
FilesystemType getFilesystemType(const struct statfs& record);
// Classifies the file system the path lies on. Throws
// CommonFiles::SystemException "Couldn't statfs() <path>" when it cannot be
// examined.
FilesystemType getFilesystemType(const char* path);

}  // namespace FileUtils
}  // namespace Vigil
