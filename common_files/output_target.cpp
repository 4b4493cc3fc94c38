#include "common_files/output_target.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace CommonFiles {

namespace {

// Refused by the rule, not by the system.
[[noreturn]] void RefuseOutput(const std::string& text, int error) {
  throw FolderError(text, error, true);
}
// The system's failure.
[[noreturn]] void FailOutput(const std::string& path, int error) { ThrowCannotOpen(path, error); }

bool TrustedOwner(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

// A link nobody but root and this user can have made or change.
bool TrustedLink(const Folder& folder, const struct stat& link) {
  struct stat where {};
  if (::fstat(folder.fd(), &where) != 0 || !TrustedOwner(link.st_uid) ||
      !TrustedOwner(where.st_uid))
    return false;
  return (where.st_mode & S_ISVTX) != 0 || (where.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool InPlaceKind(NodeKind kind) { return kind == NodeKind::CharDevice || kind == NodeKind::Fifo; }

}  // namespace

OutputPlan PlanOutput(const std::string& path) {
  OutputPlan plan;
  std::string folder;
  if (!SplitPath(path, folder, plan.name)) RefuseOutput(path + ": no file name", EINVAL);
  plan.folder = Folder::Open(folder);
  struct stat info {};
  if (!plan.folder.Stat(plan.name, info)) {
    if (errno != ENOENT) FailOutput(path, errno);
    plan.kind = NodeKind::Absent;
    return plan;
  }
  plan.kind = KindOf(info);
  const bool link = plan.kind == NodeKind::Link;
  switch (plan.kind) {
    case NodeKind::Regular:
      plan.existing = info;
      return plan;
    case NodeKind::Folder:
      RefuseOutput(path + " is a folder: name a file in it", EISDIR);
    case NodeKind::Socket:
    case NodeKind::BlockDevice:
      RefuseOutput(path + " is " + KindText(plan.kind) + ": name a file, a device or a FIFO",
                   EINVAL);
    case NodeKind::Link:
      if (!TrustedLink(plan.folder, info))
        RefuseOutput(path + " is a symbolic link: name the file itself", ELOOP);
      break;
    default:
      break;
  }
  // A device or a FIFO, or a link of root's such as /dev/stdout: opened as
  // it is, never created, never truncated. Without a reader a FIFO is
  // refused rather than waited for.
  const int follow = link ? 0 : O_NOFOLLOW;
  int fd;
  do {
    fd = ::openat(plan.folder.fd(), plan.name.c_str(),
                  O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | follow);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    if (link) RefuseOutput(path + " is a symbolic link: name the file itself", ELOOP);
    if (error == ENXIO && plan.kind == NodeKind::Fifo)
      RefuseOutput(path + " is a FIFO that nobody reads", error);
    FailOutput(path, error);
  }
  plan.in_place.reset(fd);
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) FailOutput(path, errno);
  const NodeKind reached = KindOf(opened);
  // Followed: only to a device or FIFO. Not followed: still the node looked at.
  if (link ? !InPlaceKind(reached)
           : (opened.st_dev != info.st_dev || opened.st_ino != info.st_ino)) {
    plan.in_place.reset();
    RefuseOutput(path + (link ? " is a symbolic link: name the file itself"
                              : " changed while it was opened: nothing written"),
                 ELOOP);
  }
  plan.kind = reached;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) FailOutput(path, errno);
  return plan;
}

OutputTarget::OutputTarget(const std::string& path, mode_t mode)
    : path_(path), plan_(PlanOutput(path)) {
  if (plan_.in_place) {
    fd_ = std::move(plan_.in_place);
    in_place_ = true;
    return;
  }
  fd_ = plan_.folder.CreateUnique("." + plan_.name, 0600, temporary_);
  if (!fd_) {
    const int error = errno;
    throw FolderError("Cannot create a file beside " + path + " " + Util::GetErrnoMsg(error),
                      error);
  }
  // A new file gets the rights asked for, less the umask; a regular file
  // replaced keeps its own, and its owner where this process may say so.
  mode_t rights;
  if (plan_.kind == NodeKind::Regular) {
    rights = plan_.existing.st_mode & 07777;
    if (plan_.existing.st_uid != ::geteuid() || plan_.existing.st_gid != ::getegid())
      (void)!::fchown(fd_.get(), plan_.existing.st_uid, plan_.existing.st_gid);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    rights = mode & ~mask;
  }
  if (::fchmod(fd_.get(), rights) != 0) {
    const int error = errno;
    Discard();
    throw FolderError("Cannot create a file beside " + path + " " + Util::GetErrnoMsg(error),
                      error);
  }
}

OutputTarget::~OutputTarget() { Discard(); }

void OutputTarget::Commit() {
  if (in_place_) {
    const int error = fd_.Close();
    if (error != 0)
      throw FolderError("Cannot write " + path_ + " " + Util::GetErrnoMsg(error), error);
    return;
  }
  if (!fd_) throw FolderError("Cannot write " + path_ + " " + Util::GetErrnoMsg(EBADF), EBADF);
  int error = 0;
  if (::fsync(fd_.get()) != 0) error = errno;
  // The name must still be the file written: someone who may write in the
  // folder may have put something else there.
  struct stat ours {
  }, named{};
  if (error == 0 && (::fstat(fd_.get(), &ours) != 0 || !plan_.folder.Stat(temporary_, named)))
    error = errno;
  if (error == 0 && (ours.st_dev != named.st_dev || ours.st_ino != named.st_ino)) error = EEXIST;
  const int closed = fd_.Close();
  if (error == 0) error = closed;
  if (error != 0) {
    Discard();
    throw FolderError("Cannot write " + path_ + " " + Util::GetErrnoMsg(error), error);
  }
  bool replaced = false;
  const NodeKind found = plan_.folder.ReplaceRegular(temporary_, plan_.name, replaced);
  if (!replaced) {
    error = errno;
    Discard();
    if (error == EEXIST && found != NodeKind::Absent)
      throw FolderError(path_ + " is " + KindText(found) + " now: nothing replaced", EEXIST, true);
    throw FolderError("Cannot write " + path_ + " " + Util::GetErrnoMsg(error), error);
  }
  temporary_.clear();
  (void)::fsync(plan_.folder.fd());  // the rename itself reaches the disk
}

void OutputTarget::Discard() noexcept {
  fd_.reset();
  if (!temporary_.empty() && plan_.folder) (void)plan_.folder.Unlink(temporary_);
  temporary_.clear();
}

}  // namespace CommonFiles
