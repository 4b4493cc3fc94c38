// Folders and descriptors, one way for the whole tree: a descriptor owner, a
// folder opened once and used through its descriptor afterwards (every
// create, rename, remove, bind and chmod relative to it), one rule for
// splitting a path into its folder and last name, and the owner checks.
//
// A name looked up twice is a name another user may have swapped in
// between; a folder held open is the folder that was checked, whatever its
// path names later.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common_files/exception.h"

namespace CommonFiles {

// Calls `call` again while it fails with EINTR (-1, errno EINTR): the one
// place where this tree restarts a system call a signal cut short. Returns
// the last result, errno as the call left it.
template <class Call>
auto RetryEintr(Call call) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

// While it lives, a write of this thread to a pipe or socket whose reader
// has gone fails with EPIPE and raises no SIGPIPE: the signal is blocked for
// the thread, and the one a write raised (WriteFailed told so) is taken back
// before the old mask returns, unless one was pending already. The
// process's dispositions are not touched; errno is kept.
class SigpipeBlocked {
 public:
  SigpipeBlocked() noexcept;
  ~SigpipeBlocked();
  SigpipeBlocked(const SigpipeBlocked&) = delete;
  SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;
  void WriteFailed(int error) noexcept {
    if (error == EPIPE) raised_ = true;
  }

 private:
  sigset_t previous_;
  bool pending_ = false;
  bool raised_ = false;
};

// Writes all `size` bytes of `data` to `fd`, however many writes it takes
// (a short write goes on, a signal restarts it, a full non-blocking
// descriptor is waited for). With `stall_ms` >= 0 a descriptor that takes no
// byte for that long fails the write (ETIMEDOUT), and no single write is
// larger than a pipe takes at once, so a FIFO whose reader stops reading
// holds the caller no longer. Raises no SIGPIPE (SigpipeBlocked). False with
// errno set on a failure: EPIPE when the reader has gone, ENOSPC, EIO...
bool WriteAll(int fd, const void* data, std::size_t size, int stall_ms = -1);

// 32 bits from the kernel's random generator (the clock and an address of
// this run's stack where it has none): the one source of the names this
// tree makes up, which others must not foretell.
unsigned RandomBits();

// Whether `a` and `b` describe the same node (device and inode).
inline bool SameNode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Owns one descriptor (or none: -1) and closes it when it goes. Move-only.
class Descriptor {
 public:
  Descriptor() noexcept = default;
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  // Gives the descriptor up to the caller, who closes it.
  int release() noexcept { return std::exchange(fd_, -1); }
  // Closes what is held (errno kept) and holds `fd` instead.
  void reset(int fd = -1) noexcept;
  // Closes what is held: 0, or the errno of close(2) (a write that failed
  // late on some file systems shows only here).
  int Close() noexcept;

 private:
  int fd_ = -1;
};

// One path split: `folder` is the text up to the last '/' ("/" for a name in
// the root, "." for a path without '/'), `name` what follows it. False when
// there is no last name to act on: an empty path, a path ending in '/', a
// last name "." or "..". `folder` and `name` are filled either way.
bool SplitPath(const std::string& path, std::string& folder, std::string& name);

// openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
// retried when a signal cuts it short: the bare step for code that cannot
// hold a Folder (async-signal-safe, for a crash handler's folder). -1 with
// errno set.
int OpenFolderAt(int dir, const char* name) noexcept;
// A folder to search only (O_PATH | O_DIRECTORY | O_CLOEXEC), a link
// followed, for the walks that resolve a name the way the system does (stat
// of a path beyond the path limit): the flags, and openat with them (-1
// with errno set).
inline constexpr int kSearchFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
int OpenSearchFolderAt(int dir, const char* name) noexcept;
// Folder::ReserveName in the folder `dir` (any descriptor of a folder, a
// search one too), `shown` its path for the error text and the length
// check: the name reserved. Throws as ReserveName.
std::string ReserveNameAt(int dir, const std::string& shown, const std::string& prefix);

// The user's name of `uid`, or its number when it has none.
std::string OwnerName(uid_t uid);

// The one rule of this tree for who besides root and `us` (this process's
// user) may change a name in a folder that `folder` describes:
//   - an entry there (a file, a folder, a link: `entry_owner` its owner) is
//     renamed, removed or replaced, and a link pointed elsewhere, by its
//     owner, by the folder's owner, and by whoever may write in the folder
//     (group or others) unless the folder is sticky;
//   - a name not yet there (no `entry_owner`) is anyone's who may write in
//     the folder, sticky or not: the first to make it holds it.
// Answers the first that is someone else: the entry's owner, the folder's
// owner, the folder's group, every user; Nobody when only root and `us` can.
struct Changers {
  enum Kind { Nobody, User, Group, Everyone };
  Kind kind = Nobody;
  uid_t user = 0;   // for User
  gid_t group = 0;  // for Group
  explicit operator bool() const { return kind != Nobody; }
  // For messages: "bob", "members of group staff", "every user"; "" for
  // Nobody.
  std::string Text() const;
};
Changers ChangersOf(const struct stat& folder, std::optional<uid_t> entry_owner,
                    uid_t us = ::geteuid());

// A folder could not be opened or was refused; Description() is the whole
// line for the user, Error() the errno behind it (ELOOP for a link that was
// refused, EPERM for a folder that is not private), Refused() whether this
// toolkit's rule refused it (a link someone else can change, a folder not
// private, a kind of node not to be written) rather than the system.
class FolderError : public Exception {
 public:
  FolderError(const std::string& text, int error, bool refused = false)
      : Exception(text), error_(error), refused_(refused) {}
  int Error() const { return error_; }
  bool Refused() const { return refused_; }

 private:
  int error_;
  bool refused_;
};

// Throws FolderError "Cannot open <path>: <system's text of `error`>" with
// `error`: the one text of a folder or file that could not be opened.
[[noreturn]] void ThrowCannotOpen(const std::string& path, int error);

// The kind of the node a name stands for, looked at without following a link.
enum class NodeKind { Absent, Regular, Folder, Link, CharDevice, BlockDevice, Fifo, Socket };
NodeKind KindOf(const struct stat& info);
// "a regular file", "a symbolic link", "a folder", "a character device", ...
const char* KindText(NodeKind kind);

class Folder;
// A folder shared by whoever keeps names in it, opened once.
using SharedFolder = std::shared_ptr<const Folder>;

// A file by its folder, opened once, and its name in it.
struct FolderEntry {
  SharedFolder folder;
  std::string name;
};

class Folder {
 public:
  // Opens the folder at `path` once (O_RDONLY | O_DIRECTORY | O_CLOEXEC),
  // walking it one name at a time without letting the system follow a link.
  // A symbolic link on the way (the last name included) is followed only
  // when nobody but root and this process's user can have made or changed
  // it: the link and the folder holding it owned by them, that folder not
  // writable by anyone else (unless sticky, where only the owners remove or
  // rename an entry). Debian's /var/run -> /run passes; a link in a user's
  // folder does not. At most 40 links.
  // Throws FolderError "Cannot open <path>: <system's error text>" (no such
  // folder, not a folder, no right), or "<link> is a link that <who> can
  // change" (who: a user's name, "members of group <group>", "every user").
  static Folder Open(const std::string& path);
  // The folder `name` (one name, not followed when a link) in `parent`.
  // Throws FolderError "Cannot open <parent>/<name>: <error text>".
  static Folder OpenIn(const Folder& parent, const std::string& name);
  // The entry that `path` names, by the same rule to its end: the folder of
  // its last name opened as Open does, and, while that last name is a link
  // the rule follows, the link's target in turn (its folder walked from the
  // link's own, at most 40 links in all), so that the entry returned is a
  // name that is no link, or a link the rule does not follow, and is then
  // to be opened with O_NOFOLLOW. A link in this process's own descriptor
  // folder (/proc/self/fd, where /dev/stdout leads) is not read: it is the
  // entry returned, its name the descriptor's number. `links` is set to how
  // many links were followed in the last name (none for the folders on the
  // way). Throws Open's FolderError, and FolderError "<path>: no file name"
  // (EINVAL, refused) for a path without a last name or a link whose target
  // has none.
  static FolderEntry OpenEntry(const std::string& path, int& links);

  Folder() = default;
  // Takes over `fd`, a folder the caller opened as `path`.
  Folder(Descriptor fd, std::string path) : path_(std::move(path)), fd_(std::move(fd)) {}
  Folder(Folder&&) noexcept = default;
  Folder& operator=(Folder&&) noexcept = default;

  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }
  explicit operator bool() const { return static_cast<bool>(fd_); }

  // "/proc/self/fd/<descriptor>/<name>": the name in this very folder, for
  // the calls that take no folder descriptor (bind, connect), whatever the
  // folder's path names now.
  std::string Through(const std::string& name) const;
  // "<path()>/<name>", for messages.
  std::string PathOf(const std::string& name) const;

  // The name in this folder that `path` names when it is "<path()>/<name>"
  // with a name SplitPath accepts; empty for any other path.
  std::string NameOf(const std::string& path) const;

  // Throws FolderError "<path>: owned by <owner>, writable by others" when
  // someone but root and this process's user may change the entries of
  // this user here (ChangersOf): owned by another user, or writable by
  // group or others without the sticky bit.
  void CheckPrivate() const;
  // fstat of the folder itself: false with errno set.
  bool StatSelf(struct stat& info) const;
  // Whether this is the calling process's own descriptor folder
  // (/proc/self/fd), whose names are its open descriptors.
  bool IsOwnDescriptorFolder() const;

  // fstatat(name, AT_SYMLINK_NOFOLLOW): false with errno set (ENOENT when
  // absent).
  bool Stat(const std::string& name, struct stat& info) const;
  // The kind of `name` here; Absent when there is none. Throws FolderError
  // "<path>/<name>: <error text>" when it cannot be looked at.
  NodeKind Kind(const std::string& name) const;

  // Opens `name` here with `flags` | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY (and
  // `mode` for a creation), retried when a signal cuts it short. An empty
  // Descriptor with errno set when it fails.
  Descriptor OpenFile(const std::string& name, int flags, mode_t mode = 0) const;
  // Creates a new regular file "<stem>.<8 random hex digits>" exclusively
  // (never through a link), mode `mode` less the umask; sets `name` to its
  // name. An empty Descriptor with errno set when it fails (names taken are
  // skipped, at most 100 tries).
  Descriptor CreateUnique(const std::string& stem, mode_t mode, std::string& name) const;
  // Opens `name` here for writing in place (O_WRONLY | O_NONBLOCK, never
  // through a link, never created, never truncated) only while it still is
  // `looked_at`, the node a Stat of it saw: a name swapped meanwhile is not
  // written (an empty Descriptor, errno ESTALE). A FIFO stays non-blocking
  // (WriteAll waits for it with a bound), anything else is made blocking.
  // An empty Descriptor with errno set when it fails.
  Descriptor OpenInPlace(const std::string& name, const struct stat& looked_at) const;
  // mkdirat of a new folder `name` here, mode `mode` less the umask: false
  // with errno set (EEXIST when the name is taken, by whatever node).
  bool MakeFolder(const std::string& name, mode_t mode) const;
  // The owner or the mode of the node `name` here, never through a link (a
  // link's own mode is not changed: EOPNOTSUPP), and with `expected` given
  // only while the name still holds that node (errno ESTALE otherwise): a
  // file's owner and mode change only once it is known to be the file
  // meant. False with errno set.
  bool ChangeOwner(const std::string& name, uid_t uid, gid_t gid,
                   const struct stat* expected = nullptr) const;
  bool ChangeMode(const std::string& name, mode_t mode,
                  const struct stat* expected = nullptr) const;
  // A name free here a moment ago, "<prefix><pid in hex><8 hex digits from
  // RandomBits>": a file is created under it exclusively (never through a
  // link) and removed again, so that the caller can make its own node (a
  // socket) there. Throws SystemException "Cannot create a file
  // prefix:<prefix> path:<path()>" with the errno of the failed creation
  // (EINVAL for a prefix with a '/', ENAMETOOLONG when the path would not
  // fit in a path).
  std::string ReserveName(const std::string& prefix) const;
  // renameat within this folder, unlinkat of a file: false with errno set.
  bool Rename(const std::string& from, const std::string& to) const;
  // Moves `name` here to `to_name` in the folder `to`, never over a name
  // there (EEXIST): false with errno set (EXDEV for another file system).
  bool MoveTo(const std::string& name, const Folder& to, const std::string& to_name) const;
  bool Unlink(const std::string& name) const;
  // This folder's own owner and mode, through its descriptor: false with
  // errno set.
  bool ChangeOwner(uid_t owner, gid_t group) const;
  bool ChangeMode(mode_t mode) const;
  // Unlinks `name` only while it still holds `node`: what another user put
  // in its place meanwhile is left alone (false, errno ESTALE).
  bool UnlinkIf(const std::string& name, const struct stat& node) const;
  // The names this folder holds but "." and "..", in the order listed:
  // false with errno set when it cannot be listed.
  bool Names(std::vector<std::string>& names) const;
  // Removes `name` here with all it holds when a folder, walking through
  // descriptors and never following a link (a link is removed itself).
  // False with errno set when something could not be removed.
  bool RemoveAll(const std::string& name) const;
  // Renames `temporary` (the node `ours`, this process's new file) onto
  // `target` only while `target` is absent or a regular file: never over
  // another kind of node, even one swapped in between the look and the
  // rename (the exchange is undone then, only while `target` still holds
  // `ours`). The old file is removed only while its name still holds it.
  // Returns the kind that was there on success (Absent or Regular); on a
  // refusal, the kind found (errno EEXIST), or Absent with errno set when a
  // call failed. `temporary` is left in place on any failure.
  NodeKind ReplaceRegular(const std::string& temporary, const struct stat& ours,
                          const std::string& target, bool& replaced) const;

 private:
  std::string path_;
  Descriptor fd_;
};

// Opens the folder of `path` (SplitPath, Folder::Open) and checks it with
// CheckPrivate: for a file this process keeps there (a pid file, a
// socket). Throws FolderError "<path>: no file name" (EINVAL) for a path
// without a last name, and what Open and CheckPrivate throw.
FolderEntry OpenFolderOf(const std::string& path);

}  // namespace CommonFiles
