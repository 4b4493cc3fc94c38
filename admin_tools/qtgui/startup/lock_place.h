// Where a user's single-instance lock file of halvgard-gui lives: a place
// no other user can take.
//
//   the user's runtime folder      "<XDG_RUNTIME_DIR>/halvgard.lock<suffix>",
//   is usable                      when the value is an absolute path to a
//                                  folder (not a link) that the user owns
//                                  and no one else may write
//   otherwise                      "/tmp/halvgard-<uid>.lock<suffix>": a name
//                                  of the user's own in the shared folder,
//                                  which the lock refuses to use when it is
//                                  not the user's own file
//
// The suffix comes from the display (lock_file_suffix.h). A name in a shared
// folder that any user could make would let one user keep another's client
// from starting.
#pragma once

#include <sys/types.h>

#include <string>

namespace startup {

// Whether `folder` (null: none) is a folder the user `uid` alone controls:
// an absolute path naming a folder, not a link, owned by `uid`, writable by
// no one else.
bool isUsersOwnFolder(const char* folder, uid_t uid);

// The lock file of user `uid` for the display suffix `suffix`, with
// `runtimeFolder` the value of XDG_RUNTIME_DIR (null: unset).
std::string lockFilePath(const char* runtimeFolder, uid_t uid, const std::string& suffix);

}  // namespace startup
