// The folders the service writes in as root (the run folder, the folders of
// the pid file and of the control socket): each is opened once, without
// following a link, and every later create, remove, bind, chown and chmod
// in it goes through that descriptor. A name resolved again later is a race
// another user can win by swapping the folder for a link.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace Loom {
namespace Supervisor {

class ServiceFolder {
 public:
  // Opens `path` with O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC. Throws
  // CommonFiles::Exception "Cannot open <path> <system's error text>" (a
  // link, no folder, no such path).
  explicit ServiceFolder(const std::string& path);
  // Takes over `fd`, a folder opened by the caller as `path`.
  ServiceFolder(int fd, const std::string& path) : path_(path), fd_(fd) {}
  ~ServiceFolder();
  ServiceFolder(const ServiceFolder&) = delete;
  ServiceFolder& operator=(const ServiceFolder&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // "/proc/self/fd/<descriptor>/<name>": the name in this very folder, for
  // the calls that take no folder descriptor (bind, connect), whatever the
  // folder's path names now.
  std::string Through(const std::string& name) const;

  // The name in this folder that `path` names when it is "<path()>/<name>"
  // (a name of one component, not "." or ".."), the way the service wrote
  // the paths of its own files; empty for any other path, which the service
  // then leaves alone.
  std::string NameOf(const std::string& path) const;

  // Throws CommonFiles::Exception "<path>: owned by <owner>, writable by
  // others" when someone but root and this process's user may add or
  // remove entries: owned by another user, or writable by group or others
  // without the sticky bit (in a sticky folder nobody removes or renames
  // what is not theirs).
  void CheckPrivate() const;

 private:
  std::string path_;
  int fd_ = -1;
};

typedef std::shared_ptr<const ServiceFolder> ServiceFolderP;

// A file by its folder, opened once, and its name in it.
struct FolderEntry {
  ServiceFolderP folder;
  std::string name;
};

// Opens the folder of `path` (its text up to the last '/'; "/" for a file at
// the root) and checks it with CheckPrivate. Throws CommonFiles::Exception
// "<path>: no file name" for a path without a last name (empty, ending in
// '/', ".", ".."), and what ServiceFolder and CheckPrivate throw.
FolderEntry OpenFolderOf(const std::string& path);

// The run folder's own rule before the service takes it: the folder that
// holds it must not be writable by any user but root and the caller (not
// even with the sticky bit: whoever may create entries there may create the
// run folder first, or a link in its place). Throws CommonFiles::Exception
// "Cannot use the run folder <folder>: <parent> belongs to <owner> and
// other users can write in it", or "...: <parent> belongs to <owner>" when
// that owner is another user.
void CheckRunFolderParent(const std::string& folder);

// The service's folders, opened once by the entry point before the detach
// and inherited by every process of the tree (the main supervisor of a
// restart included); filled before any thread or child exists, read-only
// afterwards. Entries stay empty in a process that did not go through the
// entry point (a test that builds one watchdog): the users then open the
// folder of the configured path themselves (EntryFor).
struct ServiceFiles {
  FolderEntry pid_file;
  FolderEntry listen_socket;
  ServiceFolderP run;  // the products' sockets
};
const ServiceFiles& service_files();
void set_service_files(ServiceFiles files);

// `held` when it has a folder, otherwise OpenFolderOf(path).
FolderEntry EntryFor(const FolderEntry& held, const std::string& path);
// `held` when there is one, otherwise the folder `path` opened now.
ServiceFolderP FolderFor(const ServiceFolderP& held, const std::string& path);

// The owner's user name, or its number when it has none.
std::string OwnerName(uid_t uid);

}  // namespace Supervisor
}  // namespace Loom
