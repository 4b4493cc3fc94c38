#include "common_files/folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <vector>

namespace CommonFiles {

void ThrowCannotOpen(const std::string& path, int error) {
  throw FolderError("Cannot open " + path + ": " + Util::GetErrnoMsg(error), error);
}

namespace {

// The kernel's own bound on links in one lookup.
constexpr int kMaxLinks = 40;
// The longest path the system takes.
constexpr std::size_t kPathLimit = PATH_MAX;

std::string GroupName(gid_t gid) {
  std::vector<char> text(16384);
  struct group entry {};
  struct group* found = nullptr;
  if (::getgrgid_r(gid, &entry, text.data(), text.size(), &found) == 0 && found)
    return found->gr_name;
  return std::to_string(gid);
}

[[noreturn]] void CannotOpen(const std::string& path, int error) { ThrowCannotOpen(path, error); }

// `folder` + `name` as text, ".." taking a name off again.
std::string Join(const std::string& folder, const std::string& name) {
  if (name == "..") {
    const std::size_t slash = folder.find_last_of('/');
    const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
    if (folder == "/") return folder;
    if (!last.empty() && last != "." && last != "..")
      return slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  }
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The names of `path` in order, without empty ones and ".".
void PushNames(const std::string& path, std::deque<std::string>& names) {
  std::deque<std::string> found;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    if (!name.empty() && name != ".") found.push_back(name);
    start = end + 1;
  }
  names.insert(names.begin(), found.begin(), found.end());
}

std::string RandomSuffix() {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%08x", RandomBits());
  return suffix;
}

Descriptor StartOf(bool absolute) {
  return Descriptor(RetryEintr(
      [&] { return ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC); }));
}

// Reads the target of the link `link` (looked at as `info`) in the folder
// `here` that `at` names, once the rule lets it be followed; "" when it does
// not (someone else can change the link). Throws for a link that cannot be
// read or one too many.
std::string FollowableTarget(const Descriptor& here, const Descriptor& link,
                             const struct stat& info, const std::string& at,
                             const std::string& path, int& links, bool refuse) {
  // A link is followed only when no one but root and this user can have
  // made it or can change it: whoever else could would choose where root
  // goes.
  struct stat where {};
  if (::fstat(here.get(), &where) != 0) CannotOpen(path, errno);
  const Changers who = ChangersOf(where, info.st_uid);
  if (who) {
    if (!refuse) return std::string();
    throw FolderError(at + " is a link that " + who.Text() + " can change", ELOOP, true);
  }
  if (++links > kMaxLinks) CannotOpen(path, ELOOP);
  std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 2);
  const ssize_t got = ::readlinkat(link.get(), "", target.data(), target.size());
  if (got < 0) CannotOpen(path, errno);
  if (static_cast<std::size_t>(got) >= target.size() || got == 0)
    CannotOpen(path, ELOOP);  // changed while read: not the link looked at
  return std::string(target.data(), static_cast<std::size_t>(got));
}

// Walks `names` from `here` (a search descriptor of the folder that `walked`
// names), one name at a time, following a link only by the rule; `here` is
// left at the folder reached. Throws as Folder::Open for `path`.
void Walk(Descriptor& here, std::string& walked, std::deque<std::string> names,
          const std::string& path, int& links) {
  while (!names.empty()) {
    const std::string name = names.front();
    names.pop_front();
    Descriptor next(RetryEintr(
        [&] { return ::openat(here.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
    if (!next) CannotOpen(path, errno);
    struct stat info {};
    if (::fstat(next.get(), &info) != 0) CannotOpen(path, errno);
    const std::string at = Join(walked, name);
    if (S_ISDIR(info.st_mode)) {
      here = std::move(next);
      walked = at;
      continue;
    }
    if (!S_ISLNK(info.st_mode)) CannotOpen(path, ENOTDIR);
    const std::string to = FollowableTarget(here, next, info, at, path, links, true);
    if (to[0] == '/') {
      here = StartOf(true);
      if (!here) CannotOpen(path, errno);
      walked = "/";
    }
    PushNames(to, names);
  }
}

// The folder reached, opened for use (fchmod, fchown and reading need more
// than a search descriptor): "." of the very folder walked to.
Folder Reached(const Descriptor& here, const std::string& path, const std::string& shown) {
  Descriptor fd(
      RetryEintr([&] { return ::openat(here.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!fd) CannotOpen(path, errno);
  return Folder(std::move(fd), shown);
}

bool OwnDescriptorFolder(int fd) {
  struct stat here {}, own{};
  return ::fstat(fd, &here) == 0 && S_ISDIR(here.st_mode) &&
         ::stat("/proc/self/fd", &own) == 0 && SameNode(here, own);
}

// The node `name` in `folder` as a search descriptor, never through a
// link, while it is `expected` (when given); `info` describes it.
Descriptor NodeOf(const Folder& folder, const std::string& name, const struct stat* expected,
                  struct stat& info) {
  Descriptor node(RetryEintr(
      [&] { return ::openat(folder.fd(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
  if (!node) return node;
  if (::fstat(node.get(), &info) != 0) return Descriptor();
  if (expected && !SameNode(info, *expected)) {
    errno = ESTALE;
    return Descriptor();
  }
  return node;
}

}  // namespace

SigpipeBlocked::SigpipeBlocked() noexcept {
  sigset_t sigpipe, pending;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  sigemptyset(&pending);
  const int saved = errno;
  ::sigpending(&pending);
  pending_ = sigismember(&pending, SIGPIPE) == 1;
  ::pthread_sigmask(SIG_BLOCK, &sigpipe, &previous_);
  errno = saved;
}

SigpipeBlocked::~SigpipeBlocked() {
  const int saved = errno;
  if (raised_ && !pending_) {
    // Take back the signal the write raised (none when SIGPIPE is ignored).
    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    const timespec no_wait{0, 0};
    RetryEintr([&] { return ::sigtimedwait(&sigpipe, nullptr, &no_wait); });
  }
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  errno = saved;
}

bool WriteAll(int fd, const void* data, std::size_t size, int stall_ms) {
  SigpipeBlocked blocked;
  const char* next = static_cast<const char*>(data);
  std::size_t left = size;
  while (left > 0) {
    if (stall_ms >= 0) {
      // Waited for, not written blind: a write larger than the room a
      // pipe has would block for as long as its reader pleases.
      struct pollfd wait {fd, POLLOUT, 0};
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(stall_ms);
      int ready;
      for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const long long remaining =
            now >= until ? 0
                         : std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        ready = ::poll(&wait, 1, static_cast<int>(std::min<long long>(remaining, 1 << 30)));
        if (ready >= 0 || errno != EINTR) break;
      }
      if (ready < 0) return false;
      if (ready == 0) {
        errno = ETIMEDOUT;
        return false;
      }
    }
    const std::size_t chunk = stall_ms >= 0 ? std::min<std::size_t>(left, PIPE_BUF) : left;
    const ssize_t n = ::write(fd, next, chunk);
    if (n > 0) {
      next += n;
      left -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (stall_ms >= 0) continue;  // the poll above waits for room
      struct pollfd wait {fd, POLLOUT, 0};
      if (::poll(&wait, 1, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    if (n == 0) errno = EIO;
    blocked.WriteFailed(errno);
    return false;
  }
  return true;
}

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

std::string Changers::Text() const {
  switch (kind) {
    case Nobody:
      return std::string();
    case User:
      return OwnerName(user);
    case Group:
      return "members of group " + GroupName(group);
    case Everyone:
      return "every user";
  }
  return std::string();
}

Changers ChangersOf(const struct stat& folder, std::optional<uid_t> entry_owner, uid_t us) {
  const auto trusted = [us](uid_t uid) { return uid == 0 || uid == us; };
  Changers who;
  if (entry_owner && !trusted(*entry_owner)) {
    who.kind = Changers::User;
    who.user = *entry_owner;
  } else if (!trusted(folder.st_uid)) {
    who.kind = Changers::User;
    who.user = folder.st_uid;
  } else if (entry_owner && (folder.st_mode & S_ISVTX) != 0) {
    // Sticky: only the entry's owner, the folder's owner and root rename or
    // remove it.
  } else if ((folder.st_mode & S_IWOTH) != 0) {
    who.kind = Changers::Everyone;
  } else if ((folder.st_mode & S_IWGRP) != 0) {
    who.kind = Changers::Group;
    who.group = folder.st_gid;
  }
  return who;
}

void Descriptor::reset(int fd) noexcept {
  if (fd_ >= 0 && fd_ != fd) {
    const int saved = errno;
    ::close(fd_);
    errno = saved;
  }
  fd_ = fd;
}

int Descriptor::Close() noexcept {
  if (fd_ < 0) return 0;
  const int result = ::close(std::exchange(fd_, -1));
  return result == 0 || errno == EINTR ? 0 : errno;
}

int OpenFolderAt(int dir, const char* name) noexcept {
  return RetryEintr(
      [&] { return ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
}

int OpenSearchFolderAt(int dir, const char* name) noexcept {
  return RetryEintr([&] { return ::openat(dir, name, kSearchFolderFlags); });
}

bool SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    folder = ".";
    name = path;
  } else {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
  return !name.empty() && name != "." && name != "..";
}

std::string OwnerName(uid_t uid) {
  std::vector<char> text(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, text.data(), text.size(), &found) == 0 && found)
    return found->pw_name;
  return std::to_string(uid);
}

NodeKind KindOf(const struct stat& info) {
  switch (info.st_mode & S_IFMT) {
    case S_IFREG:
      return NodeKind::Regular;
    case S_IFDIR:
      return NodeKind::Folder;
    case S_IFLNK:
      return NodeKind::Link;
    case S_IFCHR:
      return NodeKind::CharDevice;
    case S_IFBLK:
      return NodeKind::BlockDevice;
    case S_IFIFO:
      return NodeKind::Fifo;
    default:
      return NodeKind::Socket;
  }
}

const char* KindText(NodeKind kind) {
  switch (kind) {
    case NodeKind::Absent:
      return "absent";
    case NodeKind::Regular:
      return "a regular file";
    case NodeKind::Folder:
      return "a folder";
    case NodeKind::Link:
      return "a symbolic link";
    case NodeKind::CharDevice:
      return "a character device";
    case NodeKind::BlockDevice:
      return "a block device";
    case NodeKind::Fifo:
      return "a FIFO";
    case NodeKind::Socket:
      return "a socket";
  }
  return "a node of unknown kind";
}

Folder Folder::Open(const std::string& path) {
  if (path.empty()) CannotOpen(path, ENOENT);
  const bool absolute = path[0] == '/';
  Descriptor here = StartOf(absolute);
  if (!here) CannotOpen(path, errno);
  std::string walked = absolute ? "/" : ".";  // for messages: where `here` was reached
  std::deque<std::string> names;
  PushNames(path, names);
  int links = 0;
  Walk(here, walked, std::move(names), path, links);
  return Reached(here, path, path);
}

FolderEntry Folder::OpenEntry(const std::string& path, int& last_links) {
  last_links = 0;
  int links = 0;
  std::string folder, name;
  if (!SplitPath(path, folder, name)) throw FolderError(path + ": no file name", EINVAL, true);
  const bool absolute = folder[0] == '/';
  Descriptor here = StartOf(absolute);
  if (!here) CannotOpen(folder, errno);
  std::string walked = absolute ? "/" : ".";
  std::deque<std::string> names;
  PushNames(folder, names);
  Walk(here, walked, std::move(names), folder, links);  // its errors name the folder, as Open's
  for (;;) {
    Descriptor node(RetryEintr(
        [&] { return ::openat(here.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
    struct stat info {};
    if (!node) {
      if (errno != ENOENT) CannotOpen(path, errno);
      break;  // absent: the name to make
    }
    if (::fstat(node.get(), &info) != 0) CannotOpen(path, errno);
    // A descriptor's name in this process's own folder of them is no name
    // to read: the caller takes the descriptor itself.
    if (!S_ISLNK(info.st_mode) || OwnDescriptorFolder(here.get())) break;
    const std::string to =
        FollowableTarget(here, node, info, Join(walked, name), path, links, false);
    if (to.empty()) break;  // a link the rule does not follow: the caller's to refuse
    ++last_links;
    std::string to_folder, to_name;
    if (!SplitPath(to, to_folder, to_name))
      throw FolderError(path + ": no file name", EINVAL, true);
    if (to[0] == '/') {
      here = StartOf(true);
      if (!here) CannotOpen(path, errno);
      walked = "/";
    }
    std::deque<std::string> more;
    PushNames(to_folder, more);
    Walk(here, walked, std::move(more), path, links);
    name = to_name;
  }
  const std::string shown = last_links == 0 ? folder : walked;
  return FolderEntry{std::make_shared<const Folder>(Reached(here, path, shown)), name};
}

Folder Folder::OpenIn(const Folder& parent, const std::string& name) {
  Descriptor fd(RetryEintr([&] {
    return ::openat(parent.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }));
  if (!fd) CannotOpen(parent.PathOf(name), errno);
  return Folder(std::move(fd), parent.PathOf(name));
}

std::string Folder::Through(const std::string& name) const {
  return "/proc/self/fd/" + std::to_string(fd()) + "/" + name;
}

std::string Folder::PathOf(const std::string& name) const {
  if (path_ == "/") return "/" + name;
  return path_ + "/" + name;
}

std::string Folder::NameOf(const std::string& path) const {
  std::string folder, name;
  if (!SplitPath(path, folder, name) || folder != path_) return std::string();
  return name;
}

void Folder::CheckPrivate() const {
  struct stat info {};
  if (!StatSelf(info)) {
    const int error = errno;
    throw FolderError(path_ + ": " + Util::GetErrnoMsg(error), error);
  }
  if (ChangersOf(info, ::geteuid()))
    throw FolderError(path_ + ": owned by " + OwnerName(info.st_uid) + ", writable by others",
                      EPERM, true);
}

bool Folder::StatSelf(struct stat& info) const { return ::fstat(fd(), &info) == 0; }

bool Folder::IsOwnDescriptorFolder() const { return OwnDescriptorFolder(fd()); }

bool Folder::Stat(const std::string& name, struct stat& info) const {
  return ::fstatat(fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

NodeKind Folder::Kind(const std::string& name) const {
  struct stat info {};
  if (Stat(name, info)) return KindOf(info);
  const int error = errno;
  if (error == ENOENT) return NodeKind::Absent;
  throw FolderError(PathOf(name) + ": " + Util::GetErrnoMsg(error), error);
}

Descriptor Folder::OpenFile(const std::string& name, int flags, mode_t mode) const {
  return Descriptor(RetryEintr([&] {
    return ::openat(fd(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
  }));
}

Descriptor Folder::CreateUnique(const std::string& stem, mode_t mode, std::string& name) const {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = stem + RandomSuffix();
    Descriptor fd = OpenFile(name, O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd || errno != EEXIST) {
      if (!fd) name.clear();
      return fd;
    }
  }
  name.clear();
  errno = EEXIST;
  return Descriptor();
}

Descriptor Folder::OpenInPlace(const std::string& name, const struct stat& looked_at) const {
  Descriptor fd = OpenFile(name, O_WRONLY | O_NONBLOCK);
  if (!fd) return fd;
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return Descriptor();
  if (!SameNode(opened, looked_at)) {
    errno = ESTALE;
    return Descriptor();
  }
  if (!S_ISFIFO(opened.st_mode)) {
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return Descriptor();
  }
  return fd;
}

bool Folder::MakeFolder(const std::string& name, mode_t mode) const {
  return ::mkdirat(fd(), name.c_str(), mode) == 0;
}

bool Folder::ChangeOwner(const std::string& name, uid_t uid, gid_t gid,
                         const struct stat* expected) const {
  struct stat info {};
  const Descriptor node = NodeOf(*this, name, expected, info);
  return node && ::fchownat(node.get(), "", uid, gid, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) == 0;
}

bool Folder::ChangeMode(const std::string& name, mode_t mode, const struct stat* expected) const {
  struct stat info {};
  const Descriptor node = NodeOf(*this, name, expected, info);
  if (!node) return false;
  if (S_ISLNK(info.st_mode)) {
    errno = EOPNOTSUPP;
    return false;
  }
  // A search descriptor takes no fchmod; its name in /proc/self/fd reaches
  // the very node it holds.
  return ::chmod(("/proc/self/fd/" + std::to_string(node.get())).c_str(), mode) == 0;
}

std::string ReserveNameAt(int dir, const std::string& shown, const std::string& prefix) {
  const auto fail = [&](int error) {
    CF_THROW(SystemException, "Cannot create a file prefix:" + prefix + " path:" + shown, error);
  };
  // A prefix with a '/' would leave the folder.
  if (prefix.find('/') != std::string::npos) fail(EINVAL);
  for (;;) {
    char tail[32];
    std::snprintf(tail, sizeof tail, "%x%08x", static_cast<unsigned>(::getpid()), RandomBits());
    const std::string name = prefix + tail;
    // A cut name would claim a different file than the caller asked for.
    if (shown.size() + 1 + name.size() >= kPathLimit) fail(ENAMETOOLONG);
    const int fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0700);
    if (fd >= 0) {
      ::close(fd);
      (void)::unlinkat(dir, name.c_str(), 0);
      return name;
    }
    const int error = errno;
    if (error == EEXIST || error == EAGAIN || error == ETXTBSY || error == EINTR) continue;
    fail(error);
  }
}

std::string Folder::ReserveName(const std::string& prefix) const {
  return ReserveNameAt(fd(), path_, prefix);
}

bool Folder::Rename(const std::string& from, const std::string& to) const {
  return ::renameat(fd(), from.c_str(), fd(), to.c_str()) == 0;
}

bool Folder::MoveTo(const std::string& name, const Folder& to, const std::string& to_name) const {
  if (::renameat2(fd(), name.c_str(), to.fd(), to_name.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a plain move after the look.
  struct stat there {};
  if (to.Stat(to_name, there)) {
    errno = EEXIST;
    return false;
  }
  return ::renameat(fd(), name.c_str(), to.fd(), to_name.c_str()) == 0;
}

bool Folder::Unlink(const std::string& name) const {
  return ::unlinkat(fd(), name.c_str(), 0) == 0;
}

bool Folder::ChangeOwner(uid_t owner, gid_t group) const {
  return ::fchown(fd(), owner, group) == 0;
}

bool Folder::ChangeMode(mode_t mode) const { return ::fchmod(fd(), mode) == 0; }

bool Folder::UnlinkIf(const std::string& name, const struct stat& node) const {
  struct stat now {};
  if (!Stat(name, now)) return false;
  if (!SameNode(now, node)) {
    errno = ESTALE;
    return false;
  }
  return Unlink(name);
}

bool Folder::Names(std::vector<std::string>& names) const {
  names.clear();
  // A descriptor of its own for the listing: closedir closes it.
  const int listed = ::fcntl(fd(), F_DUPFD_CLOEXEC, 0);
  if (listed < 0) return false;
  DIR* list = ::fdopendir(listed);
  if (!list) {
    ::close(listed);
    return false;
  }
  ::rewinddir(list);
  errno = 0;
  while (const struct dirent* entry = ::readdir(list)) {
    const std::string entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") names.push_back(entry_name);
  }
  const int error = errno;
  ::closedir(list);
  errno = error;
  return error == 0;
}

bool Folder::RemoveAll(const std::string& name) const {
  struct stat info {};
  if (!Stat(name, info)) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return Unlink(name) || errno == ENOENT;
  Descriptor fd(RetryEintr([&] {
    return ::openat(this->fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }));
  if (!fd) return false;
  const Folder inside(std::move(fd), PathOf(name));
  std::vector<std::string> names;
  if (!inside.Names(names)) return false;
  bool all = true;
  for (const std::string& entry : names) all = inside.RemoveAll(entry) && all;
  if (::unlinkat(this->fd(), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return false;
  return all;
}

NodeKind Folder::ReplaceRegular(const std::string& temporary, const struct stat& ours,
                                const std::string& target, bool& replaced) const {
  replaced = false;
  struct stat info {};
  if (!Stat(target, info)) {
    if (errno != ENOENT) return NodeKind::Absent;
    // Absent: taken only while still absent.
    if (::renameat2(fd(), temporary.c_str(), fd(), target.c_str(), RENAME_NOREPLACE) == 0) {
      replaced = true;
      return NodeKind::Absent;
    }
    if (errno != EEXIST) {
      if (errno != EINVAL && errno != ENOSYS) return NodeKind::Absent;
      // A file system without the flags: a plain rename after the look.
      if (!Rename(temporary, target)) return NodeKind::Absent;
      replaced = true;
      return NodeKind::Absent;
    }
    if (!Stat(target, info)) return NodeKind::Absent;  // came and went again: refused
  }
  const NodeKind kind = KindOf(info);
  if (kind != NodeKind::Regular) {
    errno = EEXIST;
    return kind;
  }
  // Swapped, looked at, and swapped back when what was there is no longer a
  // regular file: the name never loses a node that is not a plain file.
  if (::renameat2(fd(), temporary.c_str(), fd(), target.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return NodeKind::Absent;
    if (!Rename(temporary, target)) return NodeKind::Absent;
    replaced = true;
    return NodeKind::Regular;
  }
  struct stat old {};
  if (!Stat(temporary, old)) {
    // Gone already (removed by whoever may): the name holds ours.
    replaced = true;
    return NodeKind::Regular;
  }
  if (KindOf(old) != NodeKind::Regular) {
    // Back only while the name still holds the file this process made:
    // whatever took its place meanwhile is not ours to move.
    struct stat now {};
    if (Stat(target, now) && SameNode(now, ours))
      (void)::renameat2(fd(), temporary.c_str(), fd(), target.c_str(), RENAME_EXCHANGE);
    errno = EEXIST;
    return KindOf(old);
  }
  (void)UnlinkIf(temporary, old);  // the old file, now under the temporary name
  replaced = true;
  return NodeKind::Regular;
}

FolderEntry OpenFolderOf(const std::string& path) {
  std::string folder, name;
  if (!SplitPath(path, folder, name)) throw FolderError(path + ": no file name", EINVAL, true);
  FolderEntry entry{std::make_shared<const Folder>(Folder::Open(folder)), name};
  entry.folder->CheckPrivate();
  return entry;
}

}  // namespace CommonFiles
