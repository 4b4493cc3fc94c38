// Tests only: a full disk for this process, without a mount or root. While
// the object lives no regular file of the process takes a byte more
// (RLIMIT_FSIZE 0): every write to one fails with EFBIG, as a write to a full
// file system fails with ENOSPC, while creating an empty file still works.
// SIGXFSZ, which would end the process, is ignored meanwhile. The limit is
// the whole process's: keep the object's life to the steps that need it.
//
// SmallFileSystem is the real thing, for the tests that run as root: a file
// system of its own that a test fills up, so every process writing there
// gets ENOSPC.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace CommonFiles {
namespace testing {

class FullDisk {
 public:
  // Throws std::runtime_error when the limit cannot be set.
  FullDisk() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    if (::sigaction(SIGXFSZ, &ignore, &old_action_) != 0 || ::getrlimit(RLIMIT_FSIZE, &old_) != 0)
      throw std::runtime_error("cannot make the disk full");
    struct rlimit full = old_;
    full.rlim_cur = 0;
    if (::setrlimit(RLIMIT_FSIZE, &full) != 0) {
      ::sigaction(SIGXFSZ, &old_action_, nullptr);
      throw std::runtime_error("cannot make the disk full");
    }
  }
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::sigaction(SIGXFSZ, &old_action_, nullptr);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  struct rlimit old_ {};
  struct sigaction old_action_ {};
};

// A small tmpfs (2 MiB, mode 0700) mounted on `path` (made when missing).
// mounted() is false where this process may not mount (not root): the test
// skips then. Unmounted when the object goes, so keep it within the life of
// the temporary folder that holds it.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& path) : path_(path) {
    ::mkdir(path.c_str(), 0700);
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=2m,mode=0700") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& path() const { return path_; }
  // Writes a filler file until the file system refuses.
  void Fill() {
    const int fd = ::open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const std::string block(64 * 1024, 'x');
    for (std::size_t size = block.size(); size > 0; size /= 2)
      while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
      }
    ::close(fd);
  }
  // Room again.
  void Free() { ::unlink((path_ + "/filler").c_str()); }

 private:
  std::string path_;
  bool mounted_ = false;
};

}  // namespace testing
}  // namespace CommonFiles
