#include "standins/incomplete_mark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace Standins {

IncompleteMark::IncompleteMark(std::string store_path)
    : path_(store_path.empty() ? std::string() : std::move(store_path) + ".incomplete") {
  struct stat mark;
  set_ = !path_.empty() && ::lstat(path_.c_str(), &mark) == 0;
}

void IncompleteMark::Set() {
  set_ = true;
  if (path_.empty()) return;
  // Empty: made even where no data fits. By path: the mark lies beside its
  // store in the product's own data folder (0700, reached by the rule for
  // links), where no other user can swap a name.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

void IncompleteMark::Clear() {
  set_ = false;
  // By path, as Set makes it.
  if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace Standins
