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
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <utility>

#include "common_files/exception.h"

namespace CommonFiles {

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

// The user's name of `uid`, or its number when it has none.
std::string OwnerName(uid_t uid);

// Who besides root and this process's user may add a new name to a folder
// that `info` describes: its owner (another user), or others (group or
// others may write in it). The sticky bit does not help here: it guards the
// names there are, and a name about to be made is anyone's to take first.
enum class NameMakers { OnlyUs, Owner, Others };
NameMakers NameMakersOf(const struct stat& info);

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
  // someone but root and this process's user may add or remove entries:
  // owned by another user, or writable by group or others without the
  // sticky bit.
  void CheckPrivate() const;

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
  // renameat within this folder, unlinkat of a file: false with errno set.
  bool Rename(const std::string& from, const std::string& to) const;
  bool Unlink(const std::string& name) const;
  // mkdirat of a new folder `name` here, mode `mode` less the umask: false
  // with errno set (EEXIST when the name is taken, by whatever node).
  bool MakeFolder(const std::string& name, mode_t mode) const;
  // This folder's own owner and mode, through its descriptor: false with
  // errno set.
  bool ChangeOwner(uid_t owner, gid_t group) const;
  bool ChangeMode(mode_t mode) const;
  // Removes `name` here with all it holds when a folder, walking through
  // descriptors and never following a link (a link is removed itself).
  // False with errno set when something could not be removed.
  bool RemoveAll(const std::string& name) const;
  // Renames `temporary` onto `target` only while `target` is absent or a
  // regular file: never over another kind of node, even one swapped in
  // between the look and the rename (the exchange is undone then). Returns
  // the kind that was there on success (Absent or Regular); on a refusal,
  // the kind found (errno EEXIST), or Absent with errno set when a call
  // failed. `temporary` is left in place on any failure.
  NodeKind ReplaceRegular(const std::string& temporary, const std::string& target,
                          bool& replaced) const;

 private:
  std::string path_;
  Descriptor fd_;
};

}  // namespace CommonFiles
