#include "admin_tools/console_plugin/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "common_files/output_target.h"
#include "libnet/request_deadline.h"

DescriptorBuffer::DescriptorBuffer(int fd) : fd_(fd) {
  setp(buffer_, buffer_ + sizeof buffer_);
  // A FIFO's reader that stops reading holds a write no longer than it would
  // hold a request.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode))
    stall_ms_ = static_cast<int>(Net::RequestDeadline().count());
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

bool DescriptorBuffer::Drain() {
  if (!CommonFiles::WriteAll(fd_, pbase(), static_cast<std::size_t>(pptr() - pbase()), stall_ms_))
    return false;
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
  const CommonFiles::Folder& folder = *plan.folder;
  if (plan.kind == CommonFiles::NodeKind::Absent) {
    CommonFiles::Descriptor fd =
        folder.OpenFile(plan.name, O_WRONLY | O_CREAT | O_EXCL, static_cast<mode_t>(mode));
    if (!fd) {
      if (errno == EEXIST)
        RefuseFollowed(path + " changed while it was opened: nothing written", EEXIST);
      FailFollowed(path, errno);
    }
    return fd;
  }
  // A regular file: what is there is emptied only once it is known to be the
  // file looked at, with no other name that would see the events too.
  CommonFiles::Descriptor fd = folder.OpenInPlace(plan.name, plan.existing);
  if (!fd) {
    if (errno == ELOOP) RefuseFollowed(path + " is a symbolic link: name the file itself", ELOOP);
    if (errno == ESTALE)
      RefuseFollowed(path + " changed while it was opened: nothing written", EEXIST);
    FailFollowed(path, errno);
  }
  struct stat file {};
  if (::fstat(fd.get(), &file) != 0) FailFollowed(path, errno);
  if (file.st_nlink > 1) RefuseFollowed(path + " has another name: name a file of its own", EMLINK);
  if (::ftruncate(fd.get(), 0) != 0) FailFollowed(path, errno);
  return fd;
}
