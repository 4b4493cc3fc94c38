// The folder of a waiting command's listening socket: the product's var
// folder, "/halvgard_console/", the process id. It belongs to this process
// alone: made 0700 whatever the umask; a leftover entry of that name is taken
// over only when it is a real directory (no symbolic link) owned by the
// effective user; the removal at the end never follows a symbolic link.
//
// The shared parent "halvgard_console" is made 0700 by the first run that
// needs it, so another user can neither rename nor replace the folders in
// it. It is used when it is a real directory of the effective user (closed
// again to 0700 when an older run left it writable by others) or root's
// with the sticky bit (an administrator's shared folder); any other is
// refused.
#pragma once

#include <string>

#include "common_files/folder.h"

class EventListenerFolder {
 public:
  // Makes sure the folder exists. Throws application_error: TryAccess's
  // messages for the application information file and the var folder,
  // "Couldn't parse the application configuration file %1%.", ParseValue's,
  // and "Couldn't create the temporary directory %1% for the event
  // listener." when the folder cannot be made or an entry of its name, or
  // the shared parent, is not ours to use.
  EventListenerFolder();
  // Clean().
  ~EventListenerFolder();
  EventListenerFolder(const EventListenerFolder&) = delete;
  EventListenerFolder& operator=(const EventListenerFolder&) = delete;

  std::string GetName() const { return path_; }
  // The folder itself, held open from its making on: what is made in it is
  // made through this descriptor, whatever its path names later.
  const CommonFiles::SharedFolder& Opened() const { return folder_; }
  // Removes the folder with all it holds, once; never fails. The parent
  // "halvgard_console" stays.
  void Clean();

  // Key "var" of section "paths" of the application information file, which
  // must name a readable directory; returned unchanged.
  static std::string GetProductVarDir();
  // GetProductVarDir() + "/halvgard_console/" + the process id.
  static std::string GetCurrentTmpDir();

 private:
  std::string path_;
  std::string own_;             // the folder's name in the shared parent
  CommonFiles::Folder shared_;  // "halvgard_console", held from the start
  CommonFiles::SharedFolder folder_;  // the folder itself
  bool owned_ = false;
};
