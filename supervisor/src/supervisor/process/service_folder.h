// The folders the service writes in as root (the run folder, the folders of
// the pid file and of the control socket): each is opened once, without
// following a link, and every later create, remove, bind, chown and chmod
// in it goes through that descriptor. A name resolved again later is a race
// another user can win by swapping the folder for a link.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "common_files/folder.h"

namespace Loom {
namespace Supervisor {

// A folder of the service as it holds it: the toolkit's Folder, opened once
// (Folder::Open: a link on the way followed only when nobody but root and
// this user can change it) and shared by whoever keeps names in it.
typedef CommonFiles::SharedFolder ServiceFolderP;

// A file by its folder and its name (CommonFiles::OpenFolderOf opens the
// folder of a path and checks that it is private).
using CommonFiles::FolderEntry;
using CommonFiles::OpenFolderOf;

// The run folder's own rule before the service takes it: the folder that
// holds it must not be writable by any user but root and the caller (not
// even with the sticky bit: whoever may create entries there may create the
// run folder first, or a link in its place). Throws CommonFiles::Exception
// "Cannot use the run folder <folder>: <parent> belongs to <owner> and
// other users can write in it", or "...: <parent> belongs to <owner>" when
// that owner is another user.
void CheckRunFolderParent(const std::string& folder);

// The run folder's mode: root's, readable by all.
inline constexpr mode_t kRunFolderMode = 0755;

// The run folder as the service takes it, made when it is missing, by the
// service itself and by the control tool that starts it (a boot that laid
// out no /run): it holds the control socket, the products' sockets, the pid
// file and the crash folder, all made by root, so it is the caller's (root
// for the service), mode 0755, writable by no one else whoever owned it
// before, and it lies in a folder only root may change
// (CheckRunFolderParent's rule, else another user could swap it for a link
// after the start). Made through its parent opened once, then opened itself
// (the toolkit's rule for a link on the way) and changed through that
// descriptor. Returns it opened. Throws CommonFiles::Exception:
// CheckRunFolderParent's refusals, "Cannot create <folder>: <error text>",
// "chown() <folder>: <error text>", "chmod() <folder>: <error text>".
ServiceFolderP PrepareRunFolder(const std::string& folder);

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
// `held` when there is one, otherwise the folder `path` opened now
// (Folder::Open, which throws CommonFiles::FolderError).
ServiceFolderP FolderFor(const ServiceFolderP& held, const std::string& path);

using CommonFiles::OwnerName;

}  // namespace Supervisor
}  // namespace Loom
