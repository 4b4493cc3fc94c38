// Tests only: a full disk for this process, without a mount or root. While
// the object lives no regular file of the process takes a byte more
// (RLIMIT_FSIZE 0): every write to one fails with EFBIG, as a write to a full
// file system fails with ENOSPC, while creating an empty file still works.
// SIGXFSZ, which would end the process, is ignored meanwhile. The limit is
// the whole process's: keep the object's life to the steps that need it.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <stdexcept>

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

}  // namespace testing
}  // namespace CommonFiles
