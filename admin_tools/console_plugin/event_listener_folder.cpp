#include "admin_tools/console_plugin/event_listener_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <boost/format.hpp>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/command_args.h"
#include "admin_tools/console_plugin/console_seams.h"
#include "admin_tools/console_plugin/ini_helpers.h"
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
  const std::string parent = path.substr(0, path.rfind('/'));
  // The shared parent as an installation would make it; a file in its place
  // is the file system's error.
  if (::mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST) FileSystemError(parent, errno);
  struct stat info;
  if (::lstat(parent.c_str(), &info) != 0) FileSystemError(parent, errno);
  if (!S_ISDIR(info.st_mode)) FileSystemError(parent, ENOTDIR);

  if (::mkdir(path.c_str(), 0700) != 0) {
    if (errno != EEXIST) FileSystemError(path, errno);
    // A leftover of an earlier process with this id: ours only when it is a
    // real directory of this user; anything else may be someone's trap.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || ::chmod(path.c_str(), 0700) != 0)
      CannotCreate(path);
  }
  path_ = path;
  owned_ = true;
}

EventListenerFolder::~EventListenerFolder() { Clean(); }

void EventListenerFolder::Clean() {
  if (!owned_) return;
  owned_ = false;
  if (path_.empty()) return;
  // remove_all removes a symbolic link itself, never what it points to.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
