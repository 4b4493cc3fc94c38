#include "common_files/unique_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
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

}  // namespace

std::string create_unique_file(const char* folder, const char* prefix) {
  auto fail = [&](int error) {
    std::string description = "Cannot create a file prefix:";
    description += prefix ? prefix : "(null)";
    description += " path:";
    description += folder ? folder : "(null)";
    CF_THROW(SystemException, description, error);
  };
  if (folder == nullptr || prefix == nullptr) fail(EINVAL);

  char name[kNameBufferSize];
  for (;;) {
    int n = std::snprintf(name, sizeof name, "%s/%s%x%08x", folder, prefix,
                          static_cast<unsigned>(::getpid()), RandomBits());
    // A cut name would claim a different file than the caller asked for.
    if (n < 0 || n >= kNameBufferSize) fail(ENAMETOOLONG);

    int fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(name);
      return name;
    }
    int error = errno;
    if (error == EEXIST || error == EAGAIN || error == ETXTBSY || error == EINTR) continue;
    fail(error);
  }
}

std::wstring CreateUniqueFileW(const std::wstring& folder, const std::wstring& prefix) {
  const conv::ConvertWString narrow;
  const std::string path = create_unique_file(narrow(folder).c_str(), narrow(prefix).c_str());
  return conv::ConvertStringW()(path);
}

}  // namespace Util
}  // namespace CommonFiles
