#include "common_files/folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/random.h>
#include <unistd.h>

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

template <class Call>
auto RetryEintr(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Root and this process's user may change what this process relies on;
// nobody else.
bool Trusted(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

std::string GroupName(gid_t gid) {
  std::vector<char> text(16384);
  struct group entry {};
  struct group* found = nullptr;
  if (::getgrgid_r(gid, &entry, text.data(), text.size(), &found) == 0 && found)
    return found->gr_name;
  return std::to_string(gid);
}

// Who besides root and this user can change the entry `link` (its owner
// `owner`) in a folder described by `where`; empty when nobody.
std::string OthersWhoCanChange(uid_t owner, const struct stat& where) {
  if (!Trusted(owner)) return OwnerName(owner);
  if (!Trusted(where.st_uid)) return OwnerName(where.st_uid);
  if ((where.st_mode & S_ISVTX) != 0) return std::string();
  if ((where.st_mode & S_IWOTH) != 0) return "every user";
  if ((where.st_mode & S_IWGRP) != 0) return "members of group " + GroupName(where.st_gid);
  return std::string();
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
  unsigned random = 0;
  if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
    random = static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(std::time(nullptr)) ^
             static_cast<unsigned>(::clock());
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%08x", random);
  return suffix;
}

}  // namespace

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

NameMakers NameMakersOf(const struct stat& info) {
  if (!Trusted(info.st_uid)) return NameMakers::Owner;
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return NameMakers::Others;
  return NameMakers::OnlyUs;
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
  Descriptor here(
      RetryEintr([&] { return ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC); }));
  if (!here) CannotOpen(path, errno);
  std::string walked = absolute ? "/" : ".";  // for messages: where `here` was reached
  std::deque<std::string> names;
  PushNames(path, names);
  int links = 0;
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
    // A link is followed only when no one but root and this user can have
    // made it or can change it: whoever else could would choose where root
    // goes.
    struct stat where {};
    if (::fstat(here.get(), &where) != 0) CannotOpen(path, errno);
    const std::string who = OthersWhoCanChange(info.st_uid, where);
    if (!who.empty()) throw FolderError(at + " is a link that " + who + " can change", ELOOP, true);
    if (++links > kMaxLinks) CannotOpen(path, ELOOP);
    std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 2);
    const ssize_t got = ::readlinkat(next.get(), "", target.data(), target.size());
    if (got < 0) CannotOpen(path, errno);
    if (static_cast<std::size_t>(got) >= target.size() || got == 0)
      CannotOpen(path, ELOOP);  // changed while read: not the link looked at
    const std::string to(target.data(), static_cast<std::size_t>(got));
    if (to[0] == '/') {
      here.reset(RetryEintr([] { return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC); }));
      if (!here) CannotOpen(path, errno);
      walked = "/";
    }
    PushNames(to, names);
  }
  // The folder reached, opened for use (fchmod, fchown and reading need more
  // than a path descriptor): "." of the very folder walked to.
  Descriptor fd(
      RetryEintr([&] { return ::openat(here.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!fd) CannotOpen(path, errno);
  return Folder(std::move(fd), path);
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
  if (::fstat(fd(), &info) != 0) {
    const int error = errno;
    throw FolderError(path_ + ": " + Util::GetErrnoMsg(error), error);
  }
  const bool shared = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0;
  if (!Trusted(info.st_uid) || shared)
    throw FolderError(path_ + ": owned by " + OwnerName(info.st_uid) + ", writable by others",
                      EPERM, true);
}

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

bool Folder::Rename(const std::string& from, const std::string& to) const {
  return ::renameat(fd(), from.c_str(), fd(), to.c_str()) == 0;
}

bool Folder::Unlink(const std::string& name) const {
  return ::unlinkat(fd(), name.c_str(), 0) == 0;
}

bool Folder::MakeFolder(const std::string& name, mode_t mode) const {
  return ::mkdirat(fd(), name.c_str(), mode) == 0;
}

bool Folder::ChangeOwner(uid_t owner, gid_t group) const {
  return ::fchown(fd(), owner, group) == 0;
}

bool Folder::ChangeMode(mode_t mode) const { return ::fchmod(fd(), mode) == 0; }

bool Folder::RemoveAll(const std::string& name) const {
  struct stat info {};
  if (!Stat(name, info)) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return Unlink(name) || errno == ENOENT;
  Descriptor fd(RetryEintr([&] {
    return ::openat(this->fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }));
  if (!fd) return false;
  const int listed = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0);
  if (listed < 0) return false;
  DIR* list = ::fdopendir(listed);
  if (!list) {
    ::close(listed);
    return false;
  }
  std::vector<std::string> names;
  while (const struct dirent* entry = ::readdir(list)) {
    const std::string entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") names.push_back(entry_name);
  }
  ::closedir(list);
  const Folder inside(std::move(fd), PathOf(name));
  bool all = true;
  for (const std::string& entry : names) all = inside.RemoveAll(entry) && all;
  if (::unlinkat(this->fd(), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return false;
  return all;
}

NodeKind Folder::ReplaceRegular(const std::string& temporary, const std::string& target,
                                bool& replaced) const {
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
  if (Stat(temporary, old) && KindOf(old) != NodeKind::Regular) {
    (void)::renameat2(fd(), temporary.c_str(), fd(), target.c_str(), RENAME_EXCHANGE);
    errno = EEXIST;
    return KindOf(old);
  }
  (void)Unlink(temporary);  // the old file, now under the temporary name
  replaced = true;
  return NodeKind::Regular;
}

}  // namespace CommonFiles
