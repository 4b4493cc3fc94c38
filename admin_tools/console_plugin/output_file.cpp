#include "admin_tools/console_plugin/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "common_files/output_target.h"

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

namespace {

[[noreturn]] void RefuseFollowed(const std::string& text, int error) {
  throw CommonFiles::FolderError(text, error, true);
}

[[noreturn]] void FailFollowed(const std::string& path, int error) {
  CommonFiles::ThrowCannotOpen(path, error);
}

}  // namespace

CommonFiles::Descriptor OpenFollowedFile(const std::string& path, unsigned mode) {
  CommonFiles::OutputPlan plan = CommonFiles::PlanOutput(path);
  if (plan.in_place) return std::move(plan.in_place);
  if (plan.kind == CommonFiles::NodeKind::Absent) {
    CommonFiles::Descriptor fd =
        plan.folder.OpenFile(plan.name, O_WRONLY | O_CREAT | O_EXCL, static_cast<mode_t>(mode));
    if (!fd) {
      if (errno == EEXIST)
        RefuseFollowed(path + " changed while it was opened: nothing written", EEXIST);
      FailFollowed(path, errno);
    }
    return fd;
  }
  // A regular file: not O_TRUNC, what is there is emptied only once it is
  // known to be the file looked at and ours to write. O_NONBLOCK keeps a
  // FIFO swapped in meanwhile from holding the run.
  CommonFiles::Descriptor fd = plan.folder.OpenFile(plan.name, O_WRONLY | O_NONBLOCK);
  if (!fd) {
    if (errno == ELOOP) RefuseFollowed(path + " is a symbolic link: name the file itself", ELOOP);
    FailFollowed(path, errno);
  }
  struct stat file {
  }, where{};
  if (::fstat(fd.get(), &file) != 0 || ::fstat(plan.folder.fd(), &where) != 0)
    FailFollowed(path, errno);
  if (file.st_dev != plan.existing.st_dev || file.st_ino != plan.existing.st_ino)
    RefuseFollowed(path + " changed while it was opened: nothing written", EEXIST);
  if (file.st_nlink > 1) RefuseFollowed(path + " has another name: name a file of its own", EMLINK);
  if ((where.st_mode & S_ISVTX) != 0 && file.st_uid != ::geteuid() && file.st_uid != where.st_uid)
    RefuseFollowed(path + " belongs to " + CommonFiles::OwnerName(file.st_uid) +
                       " in a shared folder: name a file of your own",
                   EPERM);
  if (::ftruncate(fd.get(), 0) != 0) FailFollowed(path, errno);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) FailFollowed(path, errno);
  return fd;
}
