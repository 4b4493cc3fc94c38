#include "admin_tools/console_plugin/event_listener_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/format.hpp>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/command_args.h"
#include "admin_tools/console_plugin/console_seams.h"
#include "admin_tools/console_plugin/ini_helpers.h"
#include "common_files/folder.h"
#include "common_files/ini_parser.h"

namespace {

[[noreturn]] void CannotCreate(const std::string& path) {
  throw application_error(
      (boost::format("Couldn't create the temporary directory %1% for the event listener.") %
       path).str(),
      APP_ERROR_CONTEXT());
}

[[noreturn]] void FileSystemError(const std::string& path, int error) {
  throw std::filesystem::filesystem_error("create_directories", path,
                                          std::error_code(error, std::generic_category()));
}

}  // namespace

std::string EventListenerFolder::GetProductVarDir() {
  const std::string& app_info = console_detail::AppInfoFilePath();
  TryAccess(app_info, R_OK, true);
  CommonFiles::IniParser::IniFileStructure document;
  if (!CommonFiles::IniParser::parseIniFile(app_info, document))
    throw application_error(
        (boost::format("Couldn't parse the application configuration file %1%.") % app_info).str(),
        APP_ERROR_CONTEXT());
  std::string var;
  ParseValue(document, var, "var", "paths");
  TryAccess(var, R_OK, false);
  return var;
}

std::string EventListenerFolder::GetCurrentTmpDir() {
  return GetProductVarDir() + "/halvgard_console/" + std::to_string(::getpid());
}

EventListenerFolder::EventListenerFolder() {
  const std::string path = GetCurrentTmpDir();
  const std::string::size_type own_slash = path.rfind('/');
  const std::string parent = path.substr(0, own_slash);
  const std::string own = path.substr(own_slash + 1);
  const std::string::size_type parent_slash = parent.rfind('/');
  const std::string var = parent.substr(0, parent_slash);
  const std::string shared = parent.substr(parent_slash + 1);

  // Every step below goes through a descriptor: a name looked up twice is a
  // name another user may have swapped in between.
  CommonFiles::Folder var_folder;
  try {
    var_folder = CommonFiles::Folder::Open(var);
  } catch (const CommonFiles::FolderError& e) {
    FileSystemError(var, e.Error());
  }
  const bool made = var_folder.MakeFolder(shared, 0700);
  if (!made && errno != EEXIST) FileSystemError(parent, errno);
  CommonFiles::Folder shared_folder;
  try {
    shared_folder = CommonFiles::Folder::OpenIn(var_folder, shared);
  } catch (const CommonFiles::FolderError& e) {
    // A file or a link where the shared parent belongs: the file system's
    // error.
    FileSystemError(parent, e.Error() == ELOOP ? ENOTDIR : e.Error());
  }
  struct stat info;
  if (!shared_folder.StatSelf(info)) FileSystemError(parent, errno);
  // The parent is private to the user who made it (0700 whatever the umask
  // of that run), or shared by the administrator's choice: root's, sticky,
  // so that nobody removes or renames another's folder in it. One of ours
  // that another user can change our folder in (an older run's umask) is
  // closed again; another user's is not ours to use.
  const bool ours = info.st_uid == ::geteuid();
  const bool others_change = static_cast<bool>(CommonFiles::ChangersOf(info, ::geteuid()));
  if (made || (ours && others_change)) {
    if (!ours || !shared_folder.ChangeMode(0700)) CannotCreate(path);
  } else if (others_change) {
    CannotCreate(path);
  }

  if (!shared_folder.MakeFolder(own, 0700) && errno != EEXIST) FileSystemError(path, errno);
  // Made now or left over by an earlier process with this id: ours only when
  // it is a real directory of this user; anything else may be someone's trap.
  CommonFiles::Folder folder;
  try {
    folder = CommonFiles::Folder::OpenIn(shared_folder, own);
  } catch (const CommonFiles::FolderError&) {
    CannotCreate(path);
  }
  if (!folder.StatSelf(info) || info.st_uid != ::geteuid() || !folder.ChangeMode(0700))
    CannotCreate(path);
  folder_ = std::make_shared<const CommonFiles::Folder>(std::move(folder));
  path_ = path;
  own_ = own;
  shared_ = std::move(shared_folder);
  owned_ = true;
}

EventListenerFolder::~EventListenerFolder() { Clean(); }

void EventListenerFolder::Clean() {
  if (!owned_) return;
  owned_ = false;
  folder_.reset();
  if (path_.empty() || !shared_) return;
  // Through the shared parent held open: a link is removed itself, never
  // what it points to.
  (void)shared_.RemoveAll(own_);
}
