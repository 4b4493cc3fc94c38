#include "Loom/serialize_util/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "Loom/serialize_util/limits.h"
#include "common_files/exception.h"
#include "common_files/folder.h"

namespace Loom::SerializeUtil::detail {

namespace {

using CommonFiles::RetryEintr;

[[noreturn]] void Fail(const char* what, const std::string& path, int error,
                       const char* function, int line) {
  throw CommonFiles::SystemException(what + path, error, function, __FILE__, line,
                                     CommonFiles::bt::Capture());
}

}  // namespace

BinaryBufferP ReadBinaryFile(const std::string& path, const char* function) {
  // The path is looked up once before it is opened so that a path that
  // cannot be reached is reported as such; the size used is the opened
  // file's own, whatever links lead to it.
  struct stat status {};
  if (RetryEintr([&] { return ::stat(path.c_str(), &status); }) != 0)
    Fail("Cannot get file size ", path, errno, function, __LINE__);

  // Non-blocking, so that a FIFO does not wait for a writer; it has no size
  // and reads as empty. Regular files ignore the flag.
  const int fd =
      RetryEintr([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
  if (fd < 0) Fail("Cannot open file ", path, errno, function, __LINE__);
  const CommonFiles::Descriptor file(fd);

  if (RetryEintr([&] { return ::fstat(file.get(), &status); }) != 0)
    Fail("Cannot get file size ", path, errno, function, __LINE__);
  if (S_ISDIR(status.st_mode)) Fail("Read error from ", path, EISDIR, function, __LINE__);
  if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > kMaxFileSize)
    Fail("Read error from ", path, EFBIG, function, __LINE__);

  const std::size_t size = static_cast<std::size_t>(status.st_size);
  auto buffer = std::make_shared<BinaryBuffer>(size);
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got =
        RetryEintr([&] { return ::read(file.get(), buffer->data() + filled, size - filled); });
    if (got < 0) Fail("Read error from ", path, errno, function, __LINE__);
    if (got == 0) Fail("Read error from ", path, ENODATA, function, __LINE__);
    filled += static_cast<std::size_t>(got);
  }
  return buffer;
}

}  // namespace Loom::SerializeUtil::detail
