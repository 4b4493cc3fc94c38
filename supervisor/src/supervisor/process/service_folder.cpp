#include "supervisor/src/supervisor/process/service_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "common_files/exception.h"

namespace Loom {
namespace Supervisor {

namespace {

// Root and the user the service was started by may change the service's
// folders; nobody else.
bool Trusted(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

// The folder part of `path` and the name after it; an empty name when there
// is none.
void Split(const std::string& path, std::string& folder, std::string& name) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    folder = ".";
    name = path;
  } else {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
  if (name == "." || name == "..") name.clear();
}

}  // namespace

std::string OwnerName(uid_t uid) {
  std::vector<char> text(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, text.data(), text.size(), &found) == 0 && found)
    return found->pw_name;
  return std::to_string(uid);
}

ServiceFolder::ServiceFolder(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0)
    CF_THROW(CommonFiles::Exception,
             "Cannot open " + path + " " + CommonFiles::Util::GetErrnoMsg(errno));
}

ServiceFolder::~ServiceFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::string ServiceFolder::Through(const std::string& name) const {
  return "/proc/self/fd/" + std::to_string(fd_) + "/" + name;
}

std::string ServiceFolder::NameOf(const std::string& path) const {
  if (path.size() <= path_.size() + 1 || path.compare(0, path_.size(), path_) != 0 ||
      path[path_.size()] != '/')
    return std::string();
  std::string name = path.substr(path_.size() + 1);
  if (name.find('/') != std::string::npos || name == "." || name == "..") return std::string();
  return name;
}

void ServiceFolder::CheckPrivate() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0)
    CF_THROW(CommonFiles::Exception, path_ + ": " + CommonFiles::Util::GetErrnoMsg(errno));
  const bool shared = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0;
  if (!Trusted(info.st_uid) || shared)
    CF_THROW(CommonFiles::Exception,
             path_ + ": owned by " + OwnerName(info.st_uid) + ", writable by others");
}

FolderEntry OpenFolderOf(const std::string& path) {
  std::string folder, name;
  Split(path, folder, name);
  if (name.empty()) CF_THROW(CommonFiles::Exception, path + ": no file name");
  FolderEntry entry{std::make_shared<ServiceFolder>(folder), name};
  entry.folder->CheckPrivate();
  return entry;
}

namespace {
ServiceFiles g_service_files;
}  // namespace

const ServiceFiles& service_files() { return g_service_files; }
void set_service_files(ServiceFiles files) { g_service_files = std::move(files); }

FolderEntry EntryFor(const FolderEntry& held, const std::string& path) {
  return held.folder ? held : OpenFolderOf(path);
}

ServiceFolderP FolderFor(const ServiceFolderP& held, const std::string& path) {
  return held ? held : std::make_shared<ServiceFolder>(path);
}

void CheckRunFolderParent(const std::string& folder) {
  std::string trimmed = folder;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  std::string parent, name;
  Split(trimmed, parent, name);
  struct stat info {};
  // A parent that cannot be looked at leaves the run folder to be refused
  // by its own creation ("Cannot create ...").
  if (::stat(parent.c_str(), &info) != 0) return;
  const std::string owner = OwnerName(info.st_uid);
  if (!Trusted(info.st_uid))
    CF_THROW(CommonFiles::Exception,
             "Cannot use the run folder " + folder + ": " + parent + " belongs to " + owner);
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    CF_THROW(CommonFiles::Exception, "Cannot use the run folder " + folder + ": " + parent +
                                         " belongs to " + owner +
                                         " and other users can write in it");
}

}  // namespace Supervisor
}  // namespace Loom
