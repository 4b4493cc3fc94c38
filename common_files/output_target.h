// A file a user names for a program's output, written by the one rule every
// program of the tree follows, whatever runs it (root included):
//
//   absent, or a regular file   a new file is written beside it and renamed
//                               onto the name once complete (a regular file
//                               replaced keeps its mode, and its owner where
//                               this process may give files away); a failed
//                               command leaves the old file as it was
//   a character device, a FIFO  written in place, as a shell redirection
//                               would (/dev/null, a terminal, a pipe's
//                               reader); nothing created or truncated
//   a symbolic link             refused, unless root or this user alone can
//                               change it and it leads to a character device
//                               or a FIFO (/dev/stdout), which is then
//                               written in place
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

// How `path` will be written, decided on its folder opened once (see the
// table above).
struct OutputPlan {
  Folder folder;
  std::string name;
  NodeKind kind = NodeKind::Absent;  // what the name is now
  Descriptor in_place;               // the device or FIFO, opened for writing
  struct stat existing {};           // the regular file there, when kind is Regular
};

// Throws FolderError with one line for the user: the folder's errors
// (Folder::Open), "<path>: no file name", "<path> is a symbolic link: name
// the file itself", "<path> is a folder: name a file in it", "<path> is a
// socket: name a file, a device or a FIFO", the same for a block device,
// "<path> is a FIFO that nobody reads", and "Cannot open <path>: <error
// text>" for an in-place open that fails.
OutputPlan PlanOutput(const std::string& path);

// A result file: written through fd() and put in place by Commit(). Without
// Commit() (the destructor, a failed command) the new file is removed and
// the target stays as it was.
class OutputTarget {
 public:
  // PlanOutput, then the new file beside the target (mode `mode` less the
  // umask) or the device opened in place. Throws FolderError: PlanOutput's,
  // "Cannot create a file beside <path> <error text>".
  OutputTarget(const std::string& path, mode_t mode);
  ~OutputTarget();
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  int fd() const { return fd_.get(); }
  bool InPlace() const { return in_place_; }
  // Whether the new file is to replace a regular file (whose mode and owner
  // it took), rather than take a name that was free.
  bool ReplacesAFile() const { return !in_place_ && plan_.kind == NodeKind::Regular; }
  const std::string& path() const { return path_; }

  // In place: closes it (a late error fails). Otherwise: synced, closed and
  // renamed onto the target when that is still absent or a regular file.
  // Throws FolderError "Cannot write <path> <error text>", or "<path> is
  // <kind> now: nothing replaced" when the name changed kind meanwhile.
  void Commit();
  // Removes the new file; the target stays. Never fails.
  void Discard() noexcept;

 private:
  std::string path_;
  OutputPlan plan_;
  Descriptor fd_;
  std::string temporary_;
  bool in_place_ = false;
};

}  // namespace CommonFiles
