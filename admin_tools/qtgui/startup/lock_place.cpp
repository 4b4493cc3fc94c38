#include "admin_tools/qtgui/startup/lock_place.h"

#include <sys/stat.h>

#include "common_files/folder.h"

namespace startup {

bool isUsersOwnFolder(const char* folder, uid_t uid) {
  if (folder == nullptr || folder[0] != '/') return false;
  struct stat st;
  if (::lstat(folder, &st) != 0) return false;
  // The lock's name is to be made there: nobody but the user may make names.
  return S_ISDIR(st.st_mode) && st.st_uid == uid &&
         !CommonFiles::ChangersOf(st, std::nullopt, uid);
}

std::string lockFilePath(const char* runtimeFolder, uid_t uid, const std::string& suffix) {
  if (isUsersOwnFolder(runtimeFolder, uid)) return std::string(runtimeFolder) + "/halvgard.lock" + suffix;
  return "/tmp/halvgard-" + std::to_string(uid) + ".lock" + suffix;
}

}  // namespace startup
