#include "common_files/output_target.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace CommonFiles {

namespace {

// Refused by the rule, not by the system.
[[noreturn]] void RefuseOutput(const std::string& text, int error) {
  throw FolderError(text, error, true);
}
// The system's failure.
[[noreturn]] void FailOutput(const std::string& path, int error) { ThrowCannotOpen(path, error); }

[[noreturn]] void RefuseLink(const std::string& path) {
  RefuseOutput(path + " is a symbolic link: name the file itself", ELOOP);
}

bool InPlaceKind(NodeKind kind) { return kind == NodeKind::CharDevice || kind == NodeKind::Fifo; }

// The descriptor `name` (its number) of this process, taken for writing at
// its own offset, as a shell takes /dev/stdout. The kind it has is set.
Descriptor OwnDescriptor(const std::string& path, const std::string& name, bool strict,
                         NodeKind& kind) {
  char* end = nullptr;
  const long number = std::strtol(name.c_str(), &end, 10);
  if (name.empty() || *end != '\0' || number < 0 || number > 1 << 20) RefuseLink(path);
  struct stat info {};
  if (::fstat(static_cast<int>(number), &info) != 0) FailOutput(path, errno);
  kind = KindOf(info);
  const int mode = ::fcntl(static_cast<int>(number), F_GETFL);
  if (mode < 0) FailOutput(path, errno);
  const bool writable = (mode & O_ACCMODE) == O_WRONLY || (mode & O_ACCMODE) == O_RDWR;
  const bool fits = strict ? InPlaceKind(kind)
                           : InPlaceKind(kind) || kind == NodeKind::Regular ||
                                 kind == NodeKind::Socket;
  if (!fits) RefuseLink(path);
  if (!writable) FailOutput(path, EBADF);
  Descriptor fd(::fcntl(static_cast<int>(number), F_DUPFD_CLOEXEC, 0));
  if (!fd) FailOutput(path, errno);
  return fd;
}

// Whether an ordinary user may write `name` in `folder` (or the folder
// itself for "."), as the system would decide for an open.
bool MayWrite(const Folder& folder, const std::string& name) {
  return ::faccessat(folder.fd(), name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

// The regular file `info` in `folder`, opened in place and emptied, as a
// shell's ">" would.
Descriptor Emptied(const Folder& folder, const std::string& name, const struct stat& info,
                   const std::string& path) {
  Descriptor fd = folder.OpenInPlace(name, info);
  if (!fd) {
    if (errno == ESTALE) RefuseOutput(path + " changed while it was opened: nothing written", EEXIST);
    FailOutput(path, errno);
  }
  if (::ftruncate(fd.get(), 0) != 0) FailOutput(path, errno);
  return fd;
}

}  // namespace

bool StrictOutputRule() { return ::geteuid() == 0 || ::getauxval(AT_SECURE) != 0; }

OutputPlan PlanOutput(const std::string& path) {
  const bool strict = StrictOutputRule();
  OutputPlan plan;
  int links = 0;
  FolderEntry entry = Folder::OpenEntry(path, links);
  plan.folder = entry.folder;
  plan.name = entry.name;
  const Folder& folder = *plan.folder;

  if (folder.IsOwnDescriptorFolder()) {
    plan.in_place = OwnDescriptor(path, plan.name, strict, plan.kind);
    return plan;
  }
  struct stat info {};
  if (!folder.Stat(plan.name, info)) {
    if (errno != ENOENT) FailOutput(path, errno);
    // A dangling link: root makes nothing where one leads.
    if (links > 0 && strict) RefuseLink(path);
    plan.kind = NodeKind::Absent;
    return plan;
  }
  plan.kind = KindOf(info);
  switch (plan.kind) {
    case NodeKind::Folder:
      RefuseOutput(path + " is a folder: name a file in it", EISDIR);
    case NodeKind::Socket:
    case NodeKind::BlockDevice:
      RefuseOutput(path + " is " + KindText(plan.kind) + ": name a file, a device or a FIFO",
                   EINVAL);
    case NodeKind::Link:  // one the rule does not follow
      RefuseLink(path);
    case NodeKind::Regular:
      break;
    default: {
      // A device or a FIFO, or what a link of root's such as /dev/null
      // leads to: opened as it is, never created, never truncated. Without
      // a reader a FIFO is refused rather than waited for.
      plan.in_place = folder.OpenInPlace(plan.name, info);
      if (!plan.in_place) {
        const int error = errno;
        if (error == ENXIO && plan.kind == NodeKind::Fifo)
          RefuseOutput(path + " is a FIFO that nobody reads", error);
        if (error == ESTALE)
          RefuseOutput(path + " changed while it was opened: nothing written", ELOOP);
        FailOutput(path, error);
      }
      return plan;
    }
  }

  // A regular file.
  if (strict) {
    if (links > 0) RefuseLink(path);
    // Another user's file in a folder others may write is that user's
    // offer, not this user's file: what root writes there is theirs.
    struct stat where {};
    if (!folder.StatSelf(where)) FailOutput(path, errno);
    const Changers owner = ChangersOf(where, info.st_uid);  // the file's owner, when another
    const Changers makers = ChangersOf(where, std::nullopt);
    const bool stranger = owner.kind == Changers::User && owner.user == info.st_uid &&
                          info.st_uid != where.st_uid;
    if (stranger && (makers.kind == Changers::Group || makers.kind == Changers::Everyone))
      RefuseOutput(path + " belongs to " + OwnerName(info.st_uid) +
                       " in a shared folder: name a file of your own",
                   EPERM);
    plan.existing = info;
    return plan;
  }
  // An ordinary user: what a shell redirection may write, and no other.
  if (!MayWrite(folder, plan.name)) FailOutput(path, errno);
  const bool replaceable = info.st_uid == ::geteuid() && info.st_nlink == 1 && MayWrite(folder, ".");
  if (!replaceable) {
    plan.in_place = Emptied(folder, plan.name, info, path);
    return plan;
  }
  plan.existing = info;
  return plan;
}

OutputTarget::OutputTarget(const std::string& path, mode_t mode)
    : path_(path), plan_(PlanOutput(path)) {
  if (plan_.in_place) {
    fd_ = std::move(plan_.in_place);
    in_place_ = true;
    return;
  }
  const Folder& folder = *plan_.folder;
  fd_ = folder.CreateUnique("." + plan_.name, 0600, temporary_);
  if (fd_ && ::fstat(fd_.get(), &made_) != 0) {
    fd_.reset();
    (void)folder.Unlink(temporary_);  // made exclusively a moment ago
    temporary_.clear();
  }
  if (!fd_) {
    const int error = errno;
    throw FolderError("Cannot create a file beside " + path + " " + Util::GetErrnoMsg(error),
                      error);
  }
  // A new file gets the rights asked for, less the umask. A regular file
  // replaced gives its rights (never set-id or sticky: a stranger's bytes
  // must not become a set-id program) and its owner, where this process may
  // say so, unless it has another name: a hard link says nothing of whose
  // the name is.
  const struct stat& old = plan_.existing;
  const bool inherits = plan_.kind == NodeKind::Regular && old.st_nlink == 1;
  mode_t rights;
  if (inherits) {
    rights = old.st_mode & 0777;
    if (old.st_uid != made_.st_uid || old.st_gid != made_.st_gid) {
      const bool strict = StrictOutputRule();
      const bool given = ::fchown(fd_.get(), strict ? old.st_uid : static_cast<uid_t>(-1),
                                  old.st_gid) == 0;
      if (!given && !strict) {
        // The user may not give the new file the old one's group: written
        // in place instead, as a shell would, the group staying.
        Discard();
        fd_ = folder.OpenInPlace(plan_.name, old);
        if (!fd_ || ::ftruncate(fd_.get(), 0) != 0) {
          const int error = errno;
          fd_.reset();
          if (error == ESTALE)
            throw FolderError(path + " changed while it was opened: nothing written", EEXIST,
                              true);
          ThrowCannotOpen(path, error);
        }
        in_place_ = true;
        return;
      }
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    rights = mode & ~mask & 0777;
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
  struct stat named {};
  if (error == 0 && !plan_.folder->Stat(temporary_, named)) error = errno;
  if (error == 0 && !SameNode(made_, named)) error = EEXIST;
  const int closed = fd_.Close();
  if (error == 0) error = closed;
  if (error != 0) {
    Discard();
    throw FolderError("Cannot write " + path_ + " " + Util::GetErrnoMsg(error), error);
  }
  bool replaced = false;
  const NodeKind found = plan_.folder->ReplaceRegular(temporary_, made_, plan_.name, replaced);
  if (!replaced) {
    error = errno;
    Discard();
    if (error == EEXIST && found != NodeKind::Absent)
      throw FolderError(path_ + " is " + KindText(found) + " now: nothing replaced", EEXIST, true);
    throw FolderError("Cannot write " + path_ + " " + Util::GetErrnoMsg(error), error);
  }
  temporary_.clear();
  (void)::fsync(plan_.folder->fd());  // the rename itself reaches the disk
}

void OutputTarget::Discard() noexcept {
  fd_.reset();
  if (!temporary_.empty() && plan_.folder) (void)plan_.folder->UnlinkIf(temporary_, made_);
  temporary_.clear();
}

}  // namespace CommonFiles
