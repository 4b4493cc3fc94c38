#include "supervisor/src/supervisor/process/service_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common_files/exception.h"

namespace Loom {
namespace Supervisor {

namespace {
ServiceFiles g_service_files;
}  // namespace

const ServiceFiles& service_files() { return g_service_files; }
void set_service_files(ServiceFiles files) { g_service_files = std::move(files); }

FolderEntry EntryFor(const FolderEntry& held, const std::string& path) {
  return held.folder ? held : OpenFolderOf(path);
}

ServiceFolderP FolderFor(const ServiceFolderP& held, const std::string& path) {
  return held ? held : std::make_shared<const CommonFiles::Folder>(CommonFiles::Folder::Open(path));
}

namespace {

// The parent of the run folder `folder`, opened; empty when it cannot be
// looked at, `error` then saying why (the run folder's creation fails with
// that reason). Throws CheckRunFolderParent's refusals.
CommonFiles::Folder OpenRunFolderParent(const std::string& folder, std::string& parent,
                                        std::string& name, int& error) {
  std::string trimmed = folder;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  CommonFiles::SplitPath(trimmed, parent, name);
  CommonFiles::Folder opened;
  struct stat info {};
  // A parent that cannot be looked at leaves the run folder to be refused
  // by its own creation ("Cannot create ..."); one reached through a link
  // another user can change is refused here.
  try {
    opened = CommonFiles::Folder::Open(parent);
    if (!opened.StatSelf(info)) {
      error = errno;
      return CommonFiles::Folder();
    }
  } catch (const CommonFiles::FolderError& e) {
    if (!e.Refused()) {
      error = e.Error();
      return CommonFiles::Folder();
    }
    CF_THROW(CommonFiles::Exception,
             "Cannot use the run folder " + folder + ": " + e.Description());
  }
  const std::string refusal =
      "Cannot use the run folder " + folder + ": " + parent + " belongs to " + OwnerName(info.st_uid);
  // Whoever may make the run folder's name there may make it first.
  switch (CommonFiles::ChangersOf(info, std::nullopt).kind) {
    case CommonFiles::Changers::Nobody:
      return opened;
    case CommonFiles::Changers::User:
      CF_THROW(CommonFiles::Exception, refusal);
    case CommonFiles::Changers::Group:
    case CommonFiles::Changers::Everyone:
      CF_THROW(CommonFiles::Exception, refusal + " and other users can write in it");
  }
  return opened;
}

}  // namespace

void CheckRunFolderParent(const std::string& folder) {
  std::string parent, name;
  int error = 0;
  (void)OpenRunFolderParent(folder, parent, name, error);
}

ServiceFolderP PrepareRunFolder(const std::string& folder) {
  std::string parent, name;
  int made = 0;
  const CommonFiles::Folder above = OpenRunFolderParent(folder, parent, name, made);
  if (!above)
    made = made != 0 ? made : ENOENT;
  else if (!above.MakeFolder(name, kRunFolderMode) && errno != EEXIST)
    made = errno;
  if (made != 0)
    CF_THROW(CommonFiles::Exception,
             "Cannot create " + folder + ": " + CommonFiles::Util::GetErrnoMsg(made));
  const ServiceFolderP run =
      std::make_shared<const CommonFiles::Folder>(CommonFiles::Folder::Open(folder));
  if (!run->ChangeOwner(::geteuid(), ::getegid()))
    CF_THROW(CommonFiles::Exception,
             "chown() " + folder + ": " + CommonFiles::Util::GetErrnoMsg(errno));
  if (!run->ChangeMode(kRunFolderMode))
    CF_THROW(CommonFiles::Exception,
             "chmod() " + folder + ": " + CommonFiles::Util::GetErrnoMsg(errno));
  return run;
}

}  // namespace Supervisor
}  // namespace Loom
