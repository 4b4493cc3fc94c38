#include "common_files/unique_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "common_files/conv.h"
#include "common_files/exception.h"

namespace CommonFiles {
namespace Util {

namespace {

constexpr int kNameBufferSize = 4096;

// 32 bits from the kernel's generator: a name that others can guess can be
// taken by them between its release and the caller's own use.
unsigned RandomBits() {
  unsigned value = 0;
  for (;;) {
    const ssize_t n = ::getrandom(&value, sizeof value, 0);
    if (n == static_cast<ssize_t>(sizeof value)) return value;
    if (n < 0 && errno != EINTR) {
      // No generator (a kernel without getrandom): the clock and an address
      // of this run's stack still differ from run to run.
      timespec now{};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      return static_cast<unsigned>(now.tv_nsec) ^
             static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&now));
    }
  }
}

// The one loop of both forms: the path is built whole, and the file is
// made and removed as `path + skip` relative to `folder_fd` (the whole path
// from the working folder, or the name alone in an opened folder).
std::string Reserve(int folder_fd, bool by_name, const char* folder, const char* prefix) {
  auto fail = [&](int error) {
    std::string description = "Cannot create a file prefix:";
    description += prefix ? prefix : "(null)";
    description += " path:";
    description += folder ? folder : "(null)";
    CF_THROW(SystemException, description, error);
  };
  if (folder == nullptr || prefix == nullptr) fail(EINVAL);
  // A prefix with a '/' would leave the opened folder.
  if (by_name && std::strchr(prefix, '/') != nullptr) fail(EINVAL);
  const std::size_t skip = by_name ? std::strlen(folder) + 1 : 0;

  char name[kNameBufferSize];
  for (;;) {
    int n = std::snprintf(name, sizeof name, "%s/%s%x%08x", folder, prefix,
                          static_cast<unsigned>(::getpid()), RandomBits());
    // A cut name would claim a different file than the caller asked for.
    if (n < 0 || n >= kNameBufferSize) fail(ENAMETOOLONG);

    const char* own = name + skip;
    int fd = ::openat(folder_fd, own, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd >= 0) {
      ::close(fd);
      ::unlinkat(folder_fd, own, 0);
      return name;
    }
    int error = errno;
    if (error == EEXIST || error == EAGAIN || error == ETXTBSY || error == EINTR) continue;
    fail(error);
  }
}

}  // namespace

std::string create_unique_file(const char* folder, const char* prefix) {
  return Reserve(AT_FDCWD, false, folder, prefix);
}

std::string create_unique_file_at(int folder_fd, const char* folder, const char* prefix) {
  return Reserve(folder_fd, true, folder, prefix);
}

std::wstring CreateUniqueFileW(const std::wstring& folder, const std::wstring& prefix) {
  const conv::ConvertWString narrow;
  const std::string path = create_unique_file(narrow(folder).c_str(), narrow(prefix).c_str());
  return conv::ConvertStringW()(path);
}

}  // namespace Util
}  // namespace CommonFiles
