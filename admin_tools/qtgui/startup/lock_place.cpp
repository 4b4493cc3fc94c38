#include "admin_tools/qtgui/startup/lock_place.h"

#include <sys/stat.h>

namespace startup {

bool isUsersOwnFolder(const char* folder, uid_t uid) {
  if (folder == nullptr || folder[0] != '/') return false;
  struct stat st;
  if (::lstat(folder, &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string lockFilePath(const char* runtimeFolder, uid_t uid, const std::string& suffix) {
  if (isUsersOwnFolder(runtimeFolder, uid)) return std::string(runtimeFolder) + "/halvgard.lock" + suffix;
  return "/tmp/halvgard-" + std::to_string(uid) + ".lock" + suffix;
}

}  // namespace startup
