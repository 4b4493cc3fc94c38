// A file a user names for a program's output, written by the one rule every
// program of the tree follows. Root and set-id programs keep the strict
// form; an ordinary user (neither) gets what a shell redirection would give.
//
//   absent                      a new file is written beside it and renamed
//                               onto the name once complete; a failed
//                               command leaves nothing
//   a regular file              the same, for root: the new file keeps the
//                               old one's mode without set-id and sticky
//                               bits, and its owner where this process may
//                               give files away, unless the old one has more
//                               than one name (then it takes nothing of it);
//                               another user's file in a folder others may
//                               write is refused. For an ordinary user the
//                               same for the user's own file with one name
//                               in a folder the user may write (its group
//                               kept); any other file the user may write is
//                               written in place, emptied first, and one the
//                               user may not write is refused
//   a character device, a FIFO  written in place, as a shell redirection
//                               would (/dev/null, a terminal, a pipe's
//                               reader); nothing created or truncated
//   a symbolic link             followed only when root or this user alone
//                               can change it, and every link after it, by
//                               the folder walk's rule (Folder::OpenEntry),
//                               the last name opened without following one;
//                               for root it must lead to a character device
//                               or a FIFO, for an ordinary user it leads to
//                               whatever the table says of its target
//   a descriptor of this        /dev/stdout, /dev/fd/N: the descriptor
//   process                     itself, written at its offset (root: only a
//                               character device or a FIFO)
//   a folder, a socket, a       refused
//   block device
//
// Nothing a refusal meets is created, removed or changed: the kind, owner
// and mode of a node this program did not make stay as they were.
#pragma once

#include <sys/stat.h>

#include <string>

#include "common_files/folder.h"

namespace CommonFiles {

// Whether this process writes output files by the strict rule: it runs as
// root or set-id (the caller may not be who the process acts for).
bool StrictOutputRule();

// How `path` will be written, decided on its folder opened once (see the
// table above).
struct OutputPlan {
  SharedFolder folder;
  std::string name;
  NodeKind kind = NodeKind::Absent;  // what the name is now
  Descriptor in_place;               // the node opened for writing in place
  struct stat existing {};           // the regular file there, when kind is Regular
};

// Throws FolderError with one line for the user: the folder's errors
// (Folder::Open), "<path>: no file name", "<path> is a symbolic link: name
// the file itself", "<path> is a folder: name a file in it", "<path> is a
// socket: name a file, a device or a FIFO", the same for a block device,
// "<path> is a FIFO that nobody reads", "<path> belongs to <owner> in a
// shared folder: name a file of your own", "<path> changed while it was
// opened: nothing written", and "Cannot open <path>: <error text>" for an
// in-place open that fails ("Permission denied" for a file the user may not
// write).
OutputPlan PlanOutput(const std::string& path);

// A result file: written through fd() (or Write) and put in place by
// Commit(). Without Commit() (the destructor, a failed command) the new file
// is removed and the target stays as it was.
class OutputTarget {
 public:
  // PlanOutput, then the new file beside the target (mode `mode` less the
  // umask) or the node opened in place. Throws FolderError: PlanOutput's,
  // "Cannot create a file beside <path> <error text>".
  OutputTarget(const std::string& path, mode_t mode);
  ~OutputTarget();
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  int fd() const { return fd_.get(); }
  bool InPlace() const { return in_place_; }
  // Whether the new file is to replace a regular file (whose mode and owner
  // it took, when it had one name), rather than take a name that was free.
  bool ReplacesAFile() const { return !in_place_ && plan_.kind == NodeKind::Regular; }
  const std::string& path() const { return path_; }

  // In place: closes it (a late error fails). Otherwise: synced, closed and
  // renamed onto the target when that is still absent or a regular file.
  // Throws FolderError "Cannot write <path> <error text>", or "<path> is
  // <kind> now: nothing replaced" when the name changed kind meanwhile.
  void Commit();
  // Removes the new file (only while its name still holds it); the target
  // stays. Never fails.
  void Discard() noexcept;

 private:
  std::string path_;
  OutputPlan plan_;
  Descriptor fd_;
  std::string temporary_;
  struct stat made_ {};  // the new file
  bool in_place_ = false;
};

}  // namespace CommonFiles
