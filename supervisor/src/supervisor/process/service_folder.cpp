#include "supervisor/src/supervisor/process/service_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common_files/exception.h"

namespace Loom {
namespace Supervisor {

FolderEntry OpenFolderOf(const std::string& path) {
  std::string folder, name;
  if (!CommonFiles::SplitPath(path, folder, name))
    CF_THROW(CommonFiles::Exception, path + ": no file name");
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
  CommonFiles::SplitPath(trimmed, parent, name);
  struct stat info {};
  // A parent that cannot be looked at leaves the run folder to be refused
  // by its own creation ("Cannot create ..."); one reached through a link
  // another user can change is refused here.
  try {
    const CommonFiles::Folder opened = CommonFiles::Folder::Open(parent);
    if (::fstat(opened.fd(), &info) != 0) return;
  } catch (const CommonFiles::FolderError& e) {
    if (!e.Refused()) return;
    CF_THROW(CommonFiles::Exception,
             "Cannot use the run folder " + folder + ": " + e.Description());
  }
  const std::string refusal =
      "Cannot use the run folder " + folder + ": " + parent + " belongs to " + OwnerName(info.st_uid);
  switch (CommonFiles::NameMakersOf(info)) {
    case CommonFiles::NameMakers::OnlyUs:
      return;
    case CommonFiles::NameMakers::Owner:
      CF_THROW(CommonFiles::Exception, refusal);
    case CommonFiles::NameMakers::Others:
      CF_THROW(CommonFiles::Exception, refusal + " and other users can write in it");
  }
}

}  // namespace Supervisor
}  // namespace Loom
